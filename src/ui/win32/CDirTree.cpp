/*
 * Shows drives and their folders in a tree view whose items hold just a label and a mark for
 * whether the folder has been read, so a full path is rebuilt from the labels by walking up the
 * parents. The disk is read late: when a notification says that the user opens a folder, or when
 * SetPath walks down a path part by part and reads the levels on its way. Create has to run first,
 * since the other methods send their messages to mTree.
 */
#include "ui/win32/CDirTree.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace morvane::win32 {

namespace {

// An item's lParam: whether its subfolders have been read.
constexpr LPARAM kFilled = 1;

const wchar_t* W(const Text& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

Text FromWide(const wchar_t* text) { return Text(reinterpret_cast<const char16_t*>(text)); }

// Compares by ordinal value without regard to case, so "c:" matches "C:" whatever the user's
// language settings are.
bool SameName(const Text& a, const Text& b) {
    return CompareStringOrdinal(W(a), static_cast<int>(a.size()), W(b), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The full path of a folder without a trailing separator ("C:\" for a root); empty when it is
// no directory.
Text FullDirectoryPath(const Text& path) {
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = GetFullPathNameW(W(path), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    // On success the length leaves out the terminating null; when the buffer is too small it is
    // the size needed, null included. A length that reaches the buffer size therefore means a
    // second try with more room.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFullPathNameW(W(path), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    }
    if (length == 0 || length >= buffer.size()) return {};
    Text full(reinterpret_cast<const char16_t*>(buffer.data()), length);
    for (char16_t& c : full) {
        if (c == u'/') c = u'\\';
    }
    while (full.size() > 3 && full.back() == u'\\') full.pop_back();
    const DWORD attributes = GetFileAttributesW(W(full));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {};
    return full;
}

}  // namespace

void CDirTree::Create(HWND parent, int id, DWORD extraStyle) {
    mTree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | TVS_HASBUTTONS | TVS_HASLINES |
                                TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP | extraStyle,
                            0, 0, 10, 10, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
    wchar_t drives[512] = {};
    const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(drives)), drives);
    // With nothing read the tree stays without drives, and SetPath then returns false for every
    // path.
    if (length == 0 || length >= std::size(drives)) return;
    for (const wchar_t* drive = drives; *drive != 0; drive += wcslen(drive) + 1) {
        Text name = FromWide(drive);
        while (!name.empty() && name.back() == u'\\') name.pop_back();  // "C:"
        Insert(TVI_ROOT, name);
    }
}

Text CDirTree::ItemText(HTREEITEM item) const {
    wchar_t buffer[MAX_PATH + 1] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = static_cast<int>(std::size(buffer));
    if (!TreeView_GetItem(mTree, &tv)) return {};
    return FromWide(buffer);
}

Text CDirTree::PathOf(HTREEITEM item) const {
    std::vector<Text> parts;
    // Goes from the item up to its drive, so the parts come out in reverse. For "C:", "work",
    // "out" the drive gets its separator first and the loop below adds one only from the third
    // part on, giving "C:\work\out".
    for (HTREEITEM at = item; at != nullptr; at = TreeView_GetParent(mTree, at)) parts.push_back(ItemText(at));
    if (parts.empty()) return {};
    std::reverse(parts.begin(), parts.end());
    Text path = parts.front() + u"\\";
    for (std::size_t i = 1; i < parts.size(); ++i) path += (i > 1 ? u"\\" : u"") + parts[i];
    return path;
}

Text CDirTree::Path() const {
    const HTREEITEM selected = TreeView_GetSelection(mTree);
    return selected ? PathOf(selected) : Text();
}

HTREEITEM CDirTree::Insert(HTREEITEM parent, const Text& text) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = parent == TVI_ROOT ? TVI_LAST : TVI_SORT;
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(W(text));
    // Claims a subfolder so that the expand button shows before anything is read; Fill puts the
    // true state here later.
    insert.item.cChildren = 1;  // until the folder has been read
    insert.item.lParam = 0;
    return TreeView_InsertItem(mTree, &insert);
}

// The mark and the button state are gathered in tv and written together at the end. A folder that
// cannot be searched ends up marked as read and without a button, so it is not tried again.
void CDirTree::Fill(HTREEITEM item) {
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    if (!TreeView_GetItem(mTree, &tv) || tv.lParam == kFilled) return;
    tv.mask = TVIF_PARAM | TVIF_CHILDREN | TVIF_HANDLE;
    tv.lParam = kFilled;
    tv.cChildren = 0;

    const Text pattern = PathOf(item) + (PathOf(item).back() == u'\\' ? u"*" : u"\\*");
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(W(pattern), FindExInfoBasic, &found, FindExSearchLimitToDirectories, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // The limit to directories is only a hint that a file system may ignore, so files
            // still have to be dropped here.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
            if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0) continue;
            Insert(item, FromWide(found.cFileName));
            tv.cChildren = 1;
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    TreeView_SetItem(mTree, &tv);
}

HTREEITEM CDirTree::Child(HTREEITEM parent, const Text& name) {
    // The read must come before the search: a name inserted first would be listed a second time by
    // a later Fill.
    Fill(parent);
    for (HTREEITEM child = TreeView_GetChild(mTree, parent); child != nullptr;
         child = TreeView_GetNextSibling(mTree, child)) {
        if (SameName(ItemText(child), name)) return child;
    }
    // A folder the search does not list (hidden from it): shown all the same.
    const HTREEITEM added = Insert(parent, name);
    // Fill may have left the parent without a button; it now has a child and must be able to
    // expand.
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = parent;
    tv.cChildren = 1;
    TreeView_SetItem(mTree, &tv);
    return added;
}

bool CDirTree::SetPath(const Text& path) {
    const Text full = FullDirectoryPath(path);
    // Turns away the empty result of a failed lookup and network paths, which have a backslash
    // rather than a colon in second place.
    if (full.size() < 2 || full[1] != u':') return false;
    const Text drive = full.substr(0, 2);
    HTREEITEM at = nullptr;
    for (HTREEITEM root = TreeView_GetRoot(mTree); root != nullptr; root = TreeView_GetNextSibling(mTree, root)) {
        if (SameName(ItemText(root), drive)) at = root;
    }
    if (at == nullptr) return false;
    // Skips "C:\". For "C:\work\out" the parts start at 3 and 8; for a bare root the loop does not
    // run and the drive itself gets selected.
    std::size_t start = 3;
    while (start < full.size()) {
        std::size_t end = full.find(u'\\', start);
        if (end == Text::npos) end = full.size();
        const HTREEITEM child = Child(at, full.substr(start, end - start));
        // Expanding comes after Child, when the parent is sure to have an item to show.
        TreeView_Expand(mTree, at, TVE_EXPAND);
        at = child;
        start = end + 1;
    }
    Fill(at);
    TreeView_Expand(mTree, at, TVE_EXPAND);
    TreeView_SelectItem(mTree, at);
    TreeView_EnsureVisible(mTree, at);
    return true;
}

bool CDirTree::OnNotify(const NMHDR& header, LPARAM lParam) {
    if (header.code == TVN_ITEMEXPANDINGW) {
        const auto* view = reinterpret_cast<const NMTREEVIEWW*>(lParam);
        if (view->action == TVE_EXPAND) Fill(view->itemNew.hItem);
        return false;
    }
    return header.code == TVN_SELCHANGEDW;
}

}  // namespace morvane::win32

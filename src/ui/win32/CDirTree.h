#pragma once
// The directory list of the Windows window: a tree view of the drives and their folders, read
// when a folder is first opened. Its current path is the selected folder's full path ("C:\" for
// a drive's root, "C:\work\out" below it, in the case the file system gives).

#include <windows.h>
// After windows.h.
#include <commctrl.h>

#include "text/Text.h"

namespace morvane::win32 {

class CDirTree {
public:
    // Makes the tree view as a child of parent with the given control id and style bits.
    void Create(HWND parent, int id, DWORD extraStyle);
    [[nodiscard]] HWND Handle() const noexcept { return mTree; }

    // The selected folder's path; empty when nothing is selected.
    [[nodiscard]] Text Path() const;
    // Opens the way to a folder and selects it (the tree then sends TVN_SELCHANGED). A path
    // that is no directory, or that lies on no drive the tree shows, changes nothing. Returns
    // whether the folder is selected now.
    bool SetPath(const Text& path);

    // A notification from the tree (WM_NOTIFY): reads a folder's subfolders when it opens.
    // Returns true for a change of the selection.
    bool OnNotify(const NMHDR& header, LPARAM lParam);

private:
    [[nodiscard]] Text PathOf(HTREEITEM item) const;
    [[nodiscard]] Text ItemText(HTREEITEM item) const;
    HTREEITEM Insert(HTREEITEM parent, const Text& text);
    // Reads the subfolders of an item once.
    void Fill(HTREEITEM item);
    [[nodiscard]] HTREEITEM Child(HTREEITEM parent, const Text& name);

    HWND mTree = nullptr;
};

}  // namespace morvane::win32

#include "ui/qt/CDirModel.h"

#include <QApplication>
#include <QDir>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace morvane {

struct CDirModel::Node {
    QString Name;
    QString Path;
    Node* Parent = nullptr;
    bool Listed = false;
    std::vector<std::unique_ptr<Node>> Children;
};

CDirModel::CDirModel(QObject* parent)
    : QAbstractItemModel(parent),
      mRoot(std::make_unique<Node>()),
      mFolder(QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon))) {
    mOrder.setCaseSensitivity(Qt::CaseInsensitive);
    mOrder.setNumericMode(true);
    auto top = std::make_unique<Node>();
    top->Name = QDir::rootPath();
    top->Path = QDir::rootPath();
    top->Parent = mRoot.get();
    mRoot->Children.push_back(std::move(top));
    mRoot->Listed = true;
    // A directory changes with every file made or removed in it, and some (the system's
    // temporary folder, a home folder) do so all the time: the directories changed are read
    // again together, a moment after the first change.
    mRelistTimer.setSingleShot(true);
    mRelistTimer.setInterval(kRelistDelayMs);
    connect(&mWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        mChanged.insert(path);
        if (!mRelistTimer.isActive()) mRelistTimer.start();
    });
    connect(&mRelistTimer, &QTimer::timeout, this, [this] {
        const QSet<QString> changed = std::exchange(mChanged, {});
        for (const QString& path : changed) {
            if (Node* node = mListed.value(path); node != nullptr) Relist(node);
        }
    });
}

CDirModel::~CDirModel() = default;

CDirModel::Node* CDirModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : mRoot.get();
}

int CDirModel::RowOf(const Node* node) {
    const auto& siblings = node->Parent->Children;
    const auto at = std::find_if(siblings.begin(), siblings.end(), [node](const auto& n) { return n.get() == node; });
    return static_cast<int>(at - siblings.begin());
}

QModelIndex CDirModel::IndexOf(const Node* node) const {
    if (node == mRoot.get()) return {};
    return createIndex(RowOf(node), 0, const_cast<Node*>(node));
}

QModelIndex CDirModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(node->Children.size())) return {};
    return createIndex(row, 0, node->Children[static_cast<std::size_t>(row)].get());
}

QModelIndex CDirModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return IndexOf(NodeOf(child)->Parent);
}

int CDirModel::rowCount(const QModelIndex& parent) const { return static_cast<int>(NodeOf(parent)->Children.size()); }

int CDirModel::columnCount(const QModelIndex&) const { return 1; }

// A directory not read yet may have subdirectories: it can be opened.
bool CDirModel::hasChildren(const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    return !node->Listed || !node->Children.empty();
}

bool CDirModel::canFetchMore(const QModelIndex& parent) const { return !NodeOf(parent)->Listed; }

void CDirModel::fetchMore(const QModelIndex& parent) { List(NodeOf(parent)); }

QVariant CDirModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return NodeOf(index)->Name;
    if (role == Qt::DecorationRole) return mFolder;
    return {};
}

Qt::ItemFlags CDirModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QString CDirModel::filePath(const QModelIndex& index) const {
    return index.isValid() ? NodeOf(index)->Path : QString();
}

std::vector<QString> CDirModel::ReadNames(const QString& path) const {
    const QStringList entries = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::vector<std::pair<QCollatorSortKey, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(entries.size()));
    // The key of the folded name: not every collator leaves letter case aside in its keys.
    for (const QString& name : entries) keyed.emplace_back(mOrder.sortKey(name.toCaseFolded()), name);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    std::vector<QString> names;
    names.reserve(keyed.size());
    for (auto& entry : keyed) names.push_back(std::move(entry.second));
    return names;
}

void CDirModel::List(Node* node) {
    if (node->Listed) return;
    node->Listed = true;
    const std::vector<QString> names = ReadNames(node->Path);
    mListed.insert(node->Path, node);
    mWatcher.addPath(node->Path);
    if (names.empty()) return;
    beginInsertRows(IndexOf(node), 0, static_cast<int>(names.size()) - 1);
    for (const QString& name : names) {
        auto child = std::make_unique<Node>();
        child->Name = name;
        child->Path = QDir(node->Path).filePath(name);
        child->Parent = node;
        node->Children.push_back(std::move(child));
    }
    endInsertRows();
}

// Removes the subdirectories that went and inserts the new ones where they belong; those that
// stayed keep their rows' order, their subtrees, and the list's selection and opened state.
void CDirModel::Relist(Node* node) {
    const std::vector<QString> names = ReadNames(node->Path);
    const QModelIndex parent = IndexOf(node);
    auto& children = node->Children;
    for (int row = static_cast<int>(children.size()) - 1; row >= 0; --row) {
        if (std::find(names.begin(), names.end(), children[static_cast<std::size_t>(row)]->Name) != names.end()) {
            continue;
        }
        beginRemoveRows(parent, row, row);
        Forget(children[static_cast<std::size_t>(row)].get());
        children.erase(children.begin() + row);
        endRemoveRows();
    }
    for (std::size_t row = 0; row < names.size(); ++row) {
        if (row < children.size() && children[row]->Name == names[row]) continue;
        beginInsertRows(parent, static_cast<int>(row), static_cast<int>(row));
        auto child = std::make_unique<Node>();
        child->Name = names[row];
        child->Path = QDir(node->Path).filePath(names[row]);
        child->Parent = node;
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(row), std::move(child));
        endInsertRows();
    }
}

void CDirModel::Forget(Node* node) {
    for (const auto& child : node->Children) Forget(child.get());
    if (node->Listed) {
        mListed.remove(node->Path);
        mWatcher.removePath(node->Path);
    }
}

QModelIndex CDirModel::index(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(QDir::rootPath())) return {};
    Node* node = mRoot->Children.front().get();
    const QStringList parts = clean.mid(QDir::rootPath().size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        List(node);
        const auto& children = node->Children;
        const auto next =
            std::find_if(children.begin(), children.end(), [&part](const auto& child) { return child->Name == part; });
        if (next == children.end()) return {};
        node = next->get();
    }
    return IndexOf(node);
}

}  // namespace morvane

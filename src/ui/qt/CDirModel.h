#pragma once
// The directories of the file system as a tree for the directory list: only directories (no
// hidden ones), each directory's subdirectories read when it is first opened or asked for, in
// name order (letter case aside, numbers by value). A directory that has been read is watched
// for directories made, removed or renamed in it; what happens to the files in it (a run writing
// its modules there) is not looked at.

#include <QAbstractItemModel>
#include <QCollator>
#include <QFileSystemWatcher>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

namespace morvane {

class CDirModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CDirModel(QObject* parent = nullptr);
    ~CDirModel() override;

    // The index of a directory (absolute and clean), reading the directories on the way; invalid
    // when it is not in the tree (missing, hidden, or not a directory).
    [[nodiscard]] QModelIndex index(const QString& path);
    [[nodiscard]] QString filePath(const QModelIndex& index) const;

    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node;
    [[nodiscard]] Node* NodeOf(const QModelIndex& index) const;
    [[nodiscard]] QModelIndex IndexOf(const Node* node) const;
    [[nodiscard]] static int RowOf(const Node* node);
    // The subdirectories' names in the tree's order.
    [[nodiscard]] std::vector<QString> ReadNames(const QString& path) const;
    // Reads the node's subdirectories the first time, and again when its directory changed.
    void List(Node* node);
    void Relist(Node* node);
    void Forget(Node* node);

    std::unique_ptr<Node> mRoot;    // above "/", not shown
    QHash<QString, Node*> mListed;  // the directories read, by path
    QFileSystemWatcher mWatcher;
    // The directories changed since the last reading, read again kRelistDelayMs after the first.
    static constexpr int kRelistDelayMs = 100;
    QSet<QString> mChanged;
    QTimer mRelistTimer;
    QCollator mOrder;
    QIcon mFolder;
};

}  // namespace morvane

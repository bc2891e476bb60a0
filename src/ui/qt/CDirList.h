#pragma once
// The directory list: a tree of the file system's directories, opened down to the current path
// so that the current path and its subdirectories show. Its current path can be read and set;
// PathChanged is emitted whenever it changes, by code or by the user.
//
// Moving the highlight (arrow keys, a click) makes the highlighted directory the current path
// without opening it; Right, Enter or a double-click opens it, Left closes it or moves to its
// parent.

#include <QString>
#include <QTreeView>

namespace morvane {

class CDirModel;

class CDirList : public QTreeView {
    Q_OBJECT
public:
    explicit CDirList(QWidget* parent = nullptr);

    // The current path, absolute and clean: no trailing separator except for the root "/".
    [[nodiscard]] QString Path() const { return mPath; }
    // Makes path the current path when it names a directory (a relative path is taken from the
    // process's working directory); anything else leaves the list as it is.
    void SetPath(const QString& path);

signals:
    void PathChanged(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnCurrentChanged(const QModelIndex& current);

    CDirModel* mModel = nullptr;
    QString mPath;
};

}  // namespace morvane

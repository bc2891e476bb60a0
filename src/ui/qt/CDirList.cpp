#include "ui/qt/CDirList.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>

namespace morvane {

CDirList::CDirList(QWidget* parent) : QTreeView(parent), mModel(new QFileSystemModel(this)) {
    mModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    mModel->setReadOnly(true);
    mModel->setRootPath(QDir::rootPath());
    setModel(mModel);
    for (int column = 1; column < mModel->columnCount(); ++column) hideColumn(column);
    header()->hide();
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model reads directories in the background: once a directory on the way to the
    // current path has been read, open the way again and bring the current path into view.
    connect(mModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        if (mPath.isEmpty() || !(mPath == loaded || mPath.startsWith(loaded))) return;
        const QModelIndex index = mModel->index(mPath);
        if (!index.isValid()) return;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
        scrollTo(index, QAbstractItemView::PositionAtCenter);
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { OnCurrentChanged(current); });
}

void CDirList::SetPath(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) return;
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    const QModelIndex index = mModel->index(clean);
    if (index.isValid()) {
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
        expand(index);
        setCurrentIndex(index);  // reports through OnCurrentChanged
        scrollTo(index);
    }
    if (clean != mPath) {
        mPath = clean;
        emit PathChanged(mPath);
    }
}

void CDirList::OnCurrentChanged(const QModelIndex& current) {
    if (!current.isValid()) return;
    const QString clean = QDir::cleanPath(mModel->filePath(current));
    if (clean.isEmpty() || clean == mPath) return;
    mPath = clean;
    emit PathChanged(mPath);
}

void CDirList::keyPressEvent(QKeyEvent* event) {
    // Enter opens the highlighted directory (and is not passed on to the window's default
    // button); Right, Left and the other keys keep the tree's own meaning.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        expand(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

}  // namespace morvane

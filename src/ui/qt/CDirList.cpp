#include "ui/qt/CDirList.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>

#include "ui/qt/CDirModel.h"

namespace morvane {

CDirList::CDirList(QWidget* parent) : QTreeView(parent), mModel(new CDirModel(this)) {
    setModel(mModel);
    header()->hide();
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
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
        scrollTo(index, QAbstractItemView::PositionAtCenter);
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

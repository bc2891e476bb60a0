#include "ui/qt/CDirList.h"

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace morvane {

namespace {

// The icons of the list, without a look at the files' contents: the model asks for a file's
// icon and type every time the file changes (its size, while the modules of a run are written
// into the directory shown), and the toolkit's own answer reads the type from the file's name
// and first bytes each time. A directory has the theme's folder icon, a file the file icon.
class CDirIcons final : public QFileIconProvider {
public:
    CDirIcons()
        : mFolder(QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon))),
          mFile(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {}
    using QFileIconProvider::icon;
    [[nodiscard]] QIcon icon(const QFileInfo& info) const override { return info.isDir() ? mFolder : mFile; }
    [[nodiscard]] QString type(const QFileInfo& info) const override {
        return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
    }

private:
    QIcon mFolder;
    QIcon mFile;
};

}  // namespace

CDirList::CDirList(QWidget* parent)
    : QTreeView(parent), mModel(new QFileSystemModel(this)), mIcons(std::make_unique<CDirIcons>()) {
    mModel->setIconProvider(mIcons.get());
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

CDirList::~CDirList() {
    // The model asks its icon provider until it goes.
    setModel(nullptr);
    delete mModel;
    mModel = nullptr;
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

#include "sources/ShellTree.h"

#include "platform/Platform.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>

#include <utility>

namespace typoscope {
namespace {

const QString kRoot = QStringLiteral("/");

// Icons from the entry's kind alone. The default provider reads files to
// guess their type: a file whose read blocks (a FIFO, a stale mount) would
// hang the tree, and a folder of many files costs an open each.
class FolderIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override
    {
        switch (type) {
        case Computer:
            return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
        case Drive:
            return QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon);
        default:
            return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        }
    }
    QIcon icon(const QFileInfo &info) const override { return icon(kindOf(info)); }
    QString type(const QFileInfo &info) const override
    {
        return kindOf(info) == Drive ? QStringLiteral("Drive") : QStringLiteral("Folder");
    }

private:
    // The path only: no stat, no open.
    static IconType kindOf(const QFileInfo &info) { return info.filePath() == kRoot ? Drive : Folder; }
};

} // namespace

ShellTree::ShellTree(Platform &platform, QWidget *parent) : QTreeView(parent), m_platform(platform)
{
    buildModel();
    setModel(m_model);
    for (int column = 1; column < m_model->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setRootIsDecorated(false);
    setIndentation(19);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // With nothing selected the tree still shows the first level of folders.
    expand(m_model->index(kRoot));
    buildMenu();
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A right click selects the node under the pointer first.
        const QModelIndex node = indexAt(at);
        if (node.isValid())
            setCurrentIndex(node);
        m_popup->popup(viewport()->mapToGlobal(at));
    });
    // The model fills folders as it reads them; keep the selected one in view.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this] {
        const QModelIndex node = selectedFolderNode();
        if (node.isValid())
            scrollTo(node);
    });
}

void ShellTree::buildModel()
{
    m_model = new QFileSystemModel(this);
    m_model->setIconProvider(new FolderIconProvider);
    m_model->setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Drives);
    // The tree does not watch the file system.
    m_model->setOption(QFileSystemModel::DontWatchForChanges, true);
    m_model->setReadOnly(true);
    m_model->setRootPath(kRoot);
    // The model reads folders in the background; a listing taken before a
    // folder was made can drop that folder's node after the user selected it.
    // The selection is kept across such a refresh, without a rescan.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ShellTree::keepSelectionBeforeRemoval);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ShellTree::restoreSelectionAfterRemoval);
}

void ShellTree::buildMenu()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu2"));
    QAction *explore = m_popup->addAction(QStringLiteral("Explore"), this, &ShellTree::Explore1Click);
    m_popup->setDefaultAction(explore);
    m_popup->addSeparator();
    m_popup->addAction(QStringLiteral("Open"), this, &ShellTree::Open1Click);
    m_popup->addAction(QStringLiteral("Properties"), this, &ShellTree::Properties2Click);
}

void ShellTree::keepSelectionBeforeRemoval(const QModelIndex &parent, int first, int last)
{
    for (QModelIndex node = selectedFolderNode(); node.isValid(); node = node.parent()) {
        if (node.parent() == parent && node.row() >= first && node.row() <= last) {
            m_folderKeptAcrossRefresh = CurrentFolder();
            return;
        }
    }
}

void ShellTree::restoreSelectionAfterRemoval()
{
    const QString kept = std::exchange(m_folderKeptAcrossRefresh, QString());
    if (kept.isEmpty())
        return;
    if (!m_platform.directoryExists(kept)) {
        emit folderChanged(); // really gone: the zero-entry texts
        return;
    }
    m_restoringSelection = true;
    selectFolder(kept);
    m_restoringSelection = false;
}

void ShellTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // The selection, not the current node: the tree makes a node current when
    // it takes the focus, which must not scan a folder the user never chose.
    if (m_folderKeptAcrossRefresh.isEmpty() && !m_restoringSelection)
        emit folderChanged();
}

QModelIndex ShellTree::selectedFolderNode() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

QString ShellTree::CurrentFolder() const
{
    const QModelIndex node = selectedFolderNode();
    return node.isValid() ? m_model->filePath(node) : QString();
}

bool ShellTree::selectFolder(const QString &path)
{
    // A path with a NUL names no folder, though the model would cut it there.
    if (path.contains(QChar(u'\0')))
        return false;
    const QModelIndex node = m_model->index(path);
    if (!node.isValid())
        return false;
    setCurrentIndex(node);
    return true;
}

void ShellTree::Explore1Click()
{
    m_platform.shellExecute(ShellVerb::Explore, CurrentFolder());
}

void ShellTree::Open1Click()
{
    m_platform.shellExecute(ShellVerb::Open, CurrentFolder());
}

void ShellTree::Properties2Click()
{
    m_platform.shellExecute(ShellVerb::Properties, CurrentFolder());
}

void ShellTree::setDropAcceptance(std::function<bool(const QMimeData *)> accepts)
{
    m_acceptsDrop = std::move(accepts);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Hovering over a folder while dragging opens it, to reach its subfolders.
    setAutoExpandDelay(700);
}

bool ShellTree::acceptsDrag(QDropEvent *event)
{
    if (!m_acceptsDrop || !m_acceptsDrop(event->mimeData()) || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void ShellTree::dragEnterEvent(QDragEnterEvent *event)
{
    acceptsDrag(event);
}

void ShellTree::dragMoveEvent(QDragMoveEvent *event)
{
    // The view's own handling scrolls near the edges and opens folders; the
    // acceptance is ours.
    QTreeView::dragMoveEvent(event);
    acceptsDrag(event);
}

void ShellTree::dropEvent(QDropEvent *event)
{
    stopAutoScroll();
    setState(NoState);
    if (!acceptsDrag(event))
        return;
    const QModelIndex node = indexAt(event->position().toPoint());
    emit entriesDropped(QPersistentModelIndex(node));
}

} // namespace typoscope

#include "sources/ShellTree.h"

#include "platform/Platform.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <utility>

namespace typoscope {
namespace {

const QString kRoot = QStringLiteral("/");

// Icons from the entry's kind alone. The default provider reads files to
// guess their type: a file whose read blocks (a FIFO, a stale mount) would
// hang the tree, and a folder of many files costs an open each.
class FolderIconProvider : public QAbstractFileIconProvider {
public:
    // Made once, on the interface thread: the model asks from its listing
    // thread for every entry of a folder, and a fresh style icon for each
    // would be decoded again for each.
    FolderIconProvider()
        : m_computer(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon)),
          m_drive(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon)),
          m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
    {}
    QIcon icon(IconType type) const override
    {
        switch (type) {
        case Computer:
            return m_computer;
        case Drive:
            return m_drive;
        default:
            return m_folder;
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
    const QIcon m_computer, m_drive, m_folder;
};

// The folder model, read-only: a label may be edited on screen, but nothing
// is ever written back, and nothing dropped on the tree reaches the model
// (a writable file-system model renames folders and moves files).
class ReadOnlyFolderModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QFileSystemModel::flags(index) & ~(Qt::ItemIsDropEnabled | Qt::ItemIsDragEnabled);
        return index.isValid() ? flags | Qt::ItemIsEditable : flags;
    }
    bool setData(const QModelIndex &, const QVariant &, int) override { return false; }
    bool canDropMimeData(const QMimeData *, Qt::DropAction, int, int, const QModelIndex &) const override
    {
        return false;
    }
    bool dropMimeData(const QMimeData *, Qt::DropAction, int, int, const QModelIndex &) override { return false; }
    Qt::DropActions supportedDropActions() const override { return Qt::IgnoreAction; }
};

// A finished label edit is refused: the editor closes and the label shows
// the folder's name again; nothing is reported.
class RefusingLabelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
};

} // namespace

ShellTree::ShellTree(Platform &platform, QWidget *parent) : QTreeView(parent), m_platform(platform)
{
    buildModel();
    setModel(m_model);
    setItemDelegate(new RefusingLabelDelegate(this));
    for (int column = 1; column < m_model->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setRootIsDecorated(false);
    setIndentation(19);
    setFrameShape(QFrame::NoFrame);
    // F2 or a slow second click edits a label, as in the shell's tree.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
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
    // The model fills and sorts folders after it reads them, which moves the
    // selected one; it is scrolled back into view once the view has the new rows.
    auto followSelection = [this] {
        if (m_keepSelectionInView)
            QMetaObject::invokeMethod(this, &ShellTree::scrollSelectionIntoView, Qt::QueuedConnection);
    };
    connect(m_model, &QAbstractItemModel::layoutChanged, this, followSelection);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, followSelection);
    connect(m_model, &QFileSystemModel::directoryLoaded, this, followSelection);
    // Once the user moves around the tree, it stays where they put it.
    auto userMoved = [this] { m_keepSelectionInView = false; };
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, userMoved);
    connect(this, &QTreeView::expanded, this, userMoved);
    connect(this, &QTreeView::collapsed, this, userMoved);
    connect(this, &QAbstractItemView::pressed, this, userMoved);
}

void ShellTree::scrollSelectionIntoView()
{
    const QModelIndex node = selectedFolderNode();
    if (node.isValid())
        scrollTo(node);
}

ShellTree::~ShellTree()
{
    // The model (and its background listing) goes before the icon provider it uses.
    delete m_model;
    m_model = nullptr;
}

void ShellTree::buildModel()
{
    m_iconProvider = std::make_unique<FolderIconProvider>();
    m_model = new ReadOnlyFolderModel(this);
    m_model->setIconProvider(m_iconProvider.get());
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
    m_keepSelectionInView = true;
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

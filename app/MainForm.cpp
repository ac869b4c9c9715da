#include "app/MainForm.h"

#include "app/ProgramSettings.h"
#include "app/Tray.h"
#include "app/VersionQueries.h"
#include "app/WindowPlacement.h"
#include "app/options.h"
#include "app/unSplash.h"

#include "fontinfo/SelectionInfo.h"
#include "fontinfo/VqTTFinfo.h"
#include "platform/Paths.h"
#include "samples/ColorGrid.h"
#include "samples/FaceResolution.h"
#include "samples/FontEntryModel.h"
#include "samples/SampleDelegate.h"
#include "samples/SampleRules.h"
#include "samples/SamplesList.h"
#include "sources/FolderScan.h"
#include "sources/InstalledFontTable.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace typoscope {
namespace {

const QString kShellHint =
    QStringLiteral("Browse folders with font files. You can store thousands of fonts in single folder.");
const QString kSamplesHint =
    QStringLiteral("Samples View. Click \"Options\" and change sample text or Right click - \"Font Names\"  to show "
                   "font names  as sample text.");
const QString kColorsHint = QStringLiteral("Left click - Font color;Right click - Background color");
const QString kDragDropHint =
    QStringLiteral("Copy font files by drag && drop from Samples view to shell folder tree. Use CTRL or SHIFT keys "
                   "for multi - selection.");

QFont pointFont(const QString &family, int points)
{
    QFont font(family);
    font.setPointSize(points);
    return font;
}

} // namespace

TMainForm::TMainForm(Platform &platform, QWidget *parent) : QMainWindow(parent), m_platform(platform)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    setFont(pointFont(QStringLiteral("Arial"), 8));
    resize(699, 522);
    // The settings file is loaded while the window is loaded, before its creation handler.
    m_settings = std::make_unique<ProgramSettings>(m_platform);
    TTFinfo = std::make_unique<TVqTTFinfo>(m_platform);
    buildActions();
    buildControls();
    buildMenus();
    m_tray = new Tray(
        this, poptray, [this] { return fontbox->count() > 0; }, this);
    connect(this, &TMainForm::restoreRequested, m_tray, &Tray::Restore1Click);
    FormCreate();
    // Commands are enabled or disabled whenever the program is idle.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TMainForm::updateActions);
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::buildActions()
{
    auto makeAction = [this](const char *name, const QString &caption, const QString &hint, bool enabled) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setStatusTip(hint);
        action->setEnabled(enabled);
        return action;
    };
    acWindowsfonts = makeAction("acWindowsfonts", QStringLiteral("Windows Fonts folder"), {}, true);
    acInstallfont =
        makeAction("acInstallfont", QStringLiteral("Install font."),
                   QStringLiteral("Install font. When you install an uninstalled font, it will be copied into "
                                  "WINDOWS\\Fonts folder.This font is always available even after a reboot."),
                   false);
    acCharmap =
        makeAction("acCharmap", QStringLiteral("Character Map"),
                   QStringLiteral("Windows Character Map. You can copy and paste any character from CharMap into "
                                  "other application - applicaple only for installed fonts."),
                   false);
    acProperties =
        makeAction("acProperties", QStringLiteral("Properties"), QStringLiteral("Windows File Properties"), false);
    acWinsample = makeAction("acWinsample", QStringLiteral("Windows Sample"), QStringLiteral("Windows sample"), false);
    acAdd = makeAction("acAdd", {}, QStringLiteral("Add selected folder from shell tree to Favorites"), true);
    acRemove = makeAction("acRemove", {}, QStringLiteral("Remove currently active folder from Favorites"), true);
    cbfname = makeAction("cbfname", QStringLiteral("Font Names.."), {}, true);
    cbfname->setCheckable(true);
    connect(acWindowsfonts, &QAction::triggered, this, &TMainForm::acWindowsfontsExecute);
}

void TMainForm::buildControls()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setHandleWidth(4);
    splitter->setOpaqueResize(false); // drags as a line
    splitter->setChildrenCollapsible(false);

    shellModel = new QFileSystemModel(this);
    shellModel->setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Drives);
    // The tree does not watch the file system.
    shellModel->setOption(QFileSystemModel::DontWatchForChanges, true);
    shellModel->setReadOnly(true);
    shellModel->setRootPath(QStringLiteral("/"));
    // The model reads folders in the background; a listing taken before a
    // folder was made can drop that folder's node after the user selected it.
    // The selection is kept across such a refresh, without a rescan. Connected
    // before the tree's selection model exists, so this runs ahead of it.
    connect(shellModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                for (QModelIndex node = selectedFolderNode(); node.isValid(); node = node.parent()) {
                    if (node.parent() == parent && node.row() >= first && node.row() <= last) {
                        m_folderKeptAcrossRefresh = CurrentFolder();
                        return;
                    }
                }
            });
    connect(shellModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        const QString kept = std::exchange(m_folderKeptAcrossRefresh, QString());
        if (kept.isEmpty())
            return;
        if (!m_platform.directoryExists(kept)) {
            shellChange(); // really gone: the zero-entry texts
            return;
        }
        m_restoringSelection = true;
        selectFolder(kept);
        m_restoringSelection = false;
    });
    shell = new QTreeView(splitter);
    shell->setObjectName(QStringLiteral("shell"));
    shell->setModel(shellModel);
    for (int column = 1; column < shellModel->columnCount(); ++column)
        shell->hideColumn(column);
    shell->header()->hide();
    shell->setRootIsDecorated(false);
    shell->setIndentation(19);
    shell->setFrameShape(QFrame::NoFrame);
    shell->setFont(pointFont(QStringLiteral("Tahoma"), 8));
    shell->setEditTriggers(QAbstractItemView::NoEditTriggers);
    shell->setSelectionMode(QAbstractItemView::SingleSelection);
    shell->setContextMenuPolicy(Qt::CustomContextMenu);
    shell->setStatusTip(kShellHint);
    shell->setToolTip(kShellHint);
    QPalette shellPalette = shell->palette();
    shellPalette.setColor(QPalette::Base, QColor(212, 234, 247));
    shellPalette.setColor(QPalette::Inactive, QPalette::Highlight,
                          shellPalette.color(QPalette::Active, QPalette::Highlight));
    shellPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                          shellPalette.color(QPalette::Active, QPalette::HighlightedText));
    shell->setPalette(shellPalette);
    shell->setMinimumWidth(60);
    // The selection, not the current node: the tree makes a node current when it
    // takes the focus, which must not scan a folder the user never chose.
    connect(shell->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { shellChange(); });
    connect(shell, &QTreeView::clicked, this, [this] { shellClick(); });
    connect(shell, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A right click selects the node under the pointer first.
        const QModelIndex node = shell->indexAt(at);
        if (node.isValid())
            shell->setCurrentIndex(node);
        PopupMenu2->popup(shell->viewport()->mapToGlobal(at));
    });

    auto *rightPane = new QWidget(splitter);
    auto *row = new QHBoxLayout(rightPane);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    fontbox = new SamplesList(m_platform.fonts(), rightPane);
    fontbox->setObjectName(QStringLiteral("fontbox"));
    fontbox->setFont(pointFont(QStringLiteral("Tahoma"), 8));
    fontbox->setStatusTip(kSamplesHint);
    fontbox->setToolTip(kSamplesHint);
    connect(fontbox, &SamplesList::popupRequested, this, &TMainForm::fontboxPopup);
    connect(fontbox, &SamplesList::left, this, [this] { fontbox->setToolTip({}); });
    connect(fontbox, &QAbstractItemView::clicked, this, &TMainForm::fontboxClick);
    connect(fontbox, &SamplesList::aboutToScroll, this, &TMainForm::ShowScrollPosition);
    // The tree fills folders as it reads them; keep the selected one in view.
    connect(shellModel, &QFileSystemModel::directoryLoaded, this, [this] {
        const QModelIndex node = selectedFolderNode();
        if (node.isValid())
            shell->scrollTo(node);
    });
    row->addWidget(fontbox, 1);

    Colorpanel = new QWidget(rightPane);
    Colorpanel->setObjectName(QStringLiteral("Colorpanel"));
    Colorpanel->setFixedWidth(15);
    auto *colorColumn = new QVBoxLayout(Colorpanel);
    colorColumn->setContentsMargins(0, 0, 0, 0);
    fontboxcolors = new ColorGrid(Colorpanel);
    fontboxcolors->setObjectName(QStringLiteral("fontboxcolors"));
    fontboxcolors->setStatusTip(kColorsHint);
    colorColumn->addWidget(fontboxcolors);
    connect(fontboxcolors, &ColorGrid::changed, this, [this] {
        applyListColour();
        fontbox->viewport()->update();
    });
    row->addWidget(Colorpanel);

    splitter->addWidget(shell);
    splitter->addWidget(rightPane);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({209, 490});
    column->addWidget(splitter, 1);

    lbinfo = new QPlainTextEdit(central);
    lbinfo->setObjectName(QStringLiteral("lbinfo"));
    lbinfo->setReadOnly(true);
    lbinfo->setFixedHeight(39);
    lbinfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(lbinfo);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    for (int panel = 0; panel < 2; ++panel) {
        m_statusPanels[panel] = new QLabel(StatusBar1);
        m_statusPanels[panel]->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        m_statusPanels[panel]->setTextFormat(Qt::PlainText);
    }
    m_statusPanels[0]->setFixedWidth(300);
    StatusBar1->addWidget(m_statusPanels[0]);
    StatusBar1->addWidget(m_statusPanels[1], 1);
    setStatusBar(StatusBar1);
    applyListColour();
}

void TMainForm::applyListColour()
{
    QPalette palette = fontbox->palette();
    palette.setColor(QPalette::Base, fontboxcolors->backgroundColor());
    fontbox->setPalette(palette);
}

void TMainForm::buildMenus()
{
    QMenuBar *MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *file = MainMenu1->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Close"), this, [this] { close(); }); // Close1Click

    QMenu *open = MainMenu1->addMenu(QStringLiteral("Open"));
    open->addAction(acWindowsfonts);
    open->addSeparator();
    open->addAction(acWinsample);
    open->addAction(acProperties);
    open->addSeparator();
    open->addAction(acCharmap);

    // The menu items show "Install font" rather than the command's caption.
    auto addInstallItem = [this](QMenu *menu) {
        QAction *item = menu->addAction(QStringLiteral("Install font"));
        item->setStatusTip(acInstallfont->statusTip());
        item->setEnabled(acInstallfont->isEnabled());
        connect(acInstallfont, &QAction::enabledChanged, item, &QAction::setEnabled);
        connect(item, &QAction::triggered, acInstallfont, &QAction::trigger);
    };
    QMenu *font = MainMenu1->addMenu(QStringLiteral("Font"));
    addInstallItem(font);

    QAction *options = MainMenu1->addAction(QStringLiteral("Options")); // Options1Click
    connect(options, &QAction::triggered, this, &TMainForm::optionsRequested);

    QMenu *info = MainMenu1->addMenu(QStringLiteral("Info"));
    info->addAction(QStringLiteral("About"), this, &TMainForm::About1Click);
    info->addAction(QStringLiteral("More.."), this, &TMainForm::moreRequested);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    addInstallItem(PopupMenu1);
    PopupMenu1->addAction(acCharmap);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(acProperties);
    PopupMenu1->addAction(acWinsample);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(cbfname);
    connect(cbfname, &QAction::toggled, this, [this] { fontbox->viewport()->update(); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    QAction *explore = PopupMenu2->addAction(QStringLiteral("Explore"), this, &TMainForm::Explore1Click);
    PopupMenu2->setDefaultAction(explore);
    PopupMenu2->addSeparator();
    PopupMenu2->addAction(QStringLiteral("Open"), this, &TMainForm::Open1Click);
    PopupMenu2->addAction(QStringLiteral("Properties"), this, &TMainForm::Properties2Click);

    poptray = new QMenu(this);
    poptray->setObjectName(QStringLiteral("poptray"));
    poptray->addAction(QStringLiteral("Exit"), this, [this] { close(); }); // Exit1Click
    poptray->addSeparator();
    poptray->addAction(QStringLiteral("Restore"), this, &TMainForm::restoreRequested); // Restore1Click
}

void TMainForm::FormCreate()
{
    const MainWindowSettings stored = m_settings->readAtMainWindowCreation();
    osVersion = m_platform.versionRecord();
    FavoriteFolders.clear();
    m_startupSplash = std::make_unique<TSplash>(m_platform);
    connect(m_startupSplash.get(), &TSplash::closing, this, &TMainForm::ShowEmptyListNotice);
    if (stored.showSplash)
        m_startupSplash->showSplash(GetVersionText(m_platform));
    FavoriteFolders = stored.favoriteFolders;
    cbfname->setChecked(stored.fontNames);
    m_installedFonts = std::make_unique<InstalledFontTable>(m_platform);
    CharacterMapFonts.clear();
    osVersion = m_platform.versionRecord();
    m_installedFonts->LoadInstalledFontTable();

    SampleSettings settings;
    settings.sampleSize = [this] { return sampleSize(); };
    settings.sampleText = [this] { return sampleText(); };
    settings.fontNames = [this] { return cbfname->isChecked(); };
    settings.foreground = [this] { return fontboxcolors->foregroundColor(); };
    settings.background = [this] { return fontboxcolors->backgroundColor(); };
    fontbox->setItemDelegate(new SampleDelegate(m_platform, *m_installedFonts, settings, LastSampleFace, *fontbox));
}

void TMainForm::attachOptionsDialog(TForm3 &options)
{
    m_options = &options;
    connect(m_options, &TForm3::closed, this, [this] {
        // A new size measures every row afresh; drawing then sets the final heights.
        fontbox->entries().setAllRowHeights(measureItemHeight(sampleSize()));
        fontbox->relayoutRows();
        fontbox->viewport()->update();
    });
    const OptionsSettings loaded =
        m_settings->readAtOptionsCreation(m_platform.specialFolder(SpecialFolder::Fonts),
                                          [this](const QString &path) { return m_platform.directoryExists(path); });
    m_options->FormCreate(loaded);
    if (!loaded.startFolder.isEmpty())
        selectFolder(loaded.startFolder);
}

void TMainForm::attachAboutBox(TSplash &about)
{
    m_aboutBox = &about;
    connect(m_aboutBox, &TSplash::closing, this, &TMainForm::ShowEmptyListNotice);
}

void TMainForm::restorePlacement()
{
    if (const std::optional<FormPlacement> placement = m_settings->readPlacement()) {
        applyPlacement(*this, *placement);
        fontboxcolors->setBackgroundIndex(placement->backgroundIndex);
        fontboxcolors->setForegroundIndex(placement->foregroundIndex);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
}

QString TMainForm::sampleText() const
{
    return m_options ? m_options->SampleText() : kDefaultSampleText;
}

int TMainForm::sampleSize() const
{
    return m_options ? m_options->sampleSize() : kDefaultSampleSize;
}

void TMainForm::About1Click()
{
    if (m_aboutBox)
        m_aboutBox->About1Click(GetVersionText(m_platform));
}

void TMainForm::FormShow()
{
    // The colour grid follows its panel's height through the layout.
    if (m_aboutBox && m_aboutBox->isVisible())
        m_aboutBox->close();
}

void TMainForm::FormClose()
{
    // Fonts loaded for the character map leave the system before any setting is written.
    for (auto path = CharacterMapFonts.crbegin(); path != CharacterMapFonts.crend(); ++path)
        m_platform.fonts().removeFontResource(*path);
    ClosingSettings closing;
    closing.favoriteFolders = FavoriteFolders;
    closing.selectedFolder = CurrentFolder();
    closing.fontNames = cbfname->isChecked();
    if (m_options)
        m_options->fillClosingSettings(closing);
    m_settings->writeAtClose(closing);
}

void TMainForm::FormDestroy()
{
    // Only an ending through an unhandled exception reaches here unsaved.
    m_settings->savePlacementIfNotSaved(
        capturePlacement(*this, fontboxcolors->backgroundIndex(), fontboxcolors->foregroundIndex()));
    m_installedFonts.reset();
    CharacterMapFonts.clear();
    FavoriteFolders.clear();
    const QString temporaryResource =
        joinPath(m_platform.specialFolder(SpecialFolder::Temporary), kTemporaryFontResourceName);
    if (m_platform.fileExists(temporaryResource))
        m_platform.deleteFile(temporaryResource);
}

QString TMainForm::statusPanelText(int panel) const
{
    return m_statusPanels[panel]->text();
}

void TMainForm::setStatusPanelText(int panel, const QString &text)
{
    m_statusPanels[panel]->setText(text);
}

QModelIndex TMainForm::selectedFolderNode() const
{
    const QModelIndexList selected = shell->selectionModel()->selectedRows();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

QString TMainForm::CurrentFolder() const
{
    const QModelIndex node = selectedFolderNode();
    return node.isValid() ? shellModel->filePath(node) : QString();
}

bool TMainForm::selectFolder(const QString &path)
{
    const QModelIndex node = shellModel->index(path);
    if (!node.isValid())
        return false;
    shell->setCurrentIndex(node);
    return true;
}

void TMainForm::shellChange()
{
    if (!m_folderKeptAcrossRefresh.isEmpty() || m_restoringSelection)
        return;
    shell->setCursor(Qt::WaitCursor);
    fontbox->setUpdatesEnabled(false);
    QStringList FolderScanResult;
    const QString folder = CurrentFolder();
    // Restores the cursor and repaints also when a step throws.
    struct EndBulkUpdate {
        TMainForm *form;
        ~EndBulkUpdate()
        {
            form->fontbox->setUpdatesEnabled(true);
            form->shell->unsetCursor();
            form->fontbox->viewport()->update();
        }
    } endBulkUpdate{this};
    {
        if (selectedFolderNode().isValid())
            ScanFontFolder(m_platform, folder, FolderScanResult);
        const qsizetype count = FolderScanResult.size();
        setStatusPanelText(0, folderScanStatusText(folder, count));
        setWindowTitle(folderScanCaption(folder, count));
        fontbox->entries().setEntries(FolderScanResult, measureItemHeight(sampleSize()));
        // As in a list box, the caret starts on the first entry, with nothing selected.
        fontbox->setCaretIndex(0);
    }
    if (selectedFolderNode().isValid())
        shell->scrollTo(selectedFolderNode());
    if (fontbox->count() == 0)
        ShowEmptyListNotice();
}

void TMainForm::ShowEmptyListNotice()
{
    fontbox->showEmptyListNotice();
}

void TMainForm::AppHint(const QString &hint)
{
    setStatusPanelText(1, hint);
}

void TMainForm::AppException()
{
    // Ends at once and silently: the close handler's writes do not happen,
    // the windows are still destroyed normally.
    m_endingThroughException = true;
    QCoreApplication::exit(1);
}

void TMainForm::updateActions()
{
    acWindowsfontsUpdate();
}

void TMainForm::shellClick()
{
    lbinfo->setPlainText(kDragDropHint);
}

void TMainForm::fontboxClick()
{
    fontbox->setToolTip({});
    if (fontbox->count() == 0)
        return;
    setStatusPanelText(1, {});
    const int caret = fontbox->caretIndex();
    if (caret >= 0)
        LastClickedIndex = caret;
    if (selectedFolderNode().isValid())
        LastClickedFolderNode = selectedFolderNode();
    lbinfo->setPlainText(installHintText());
    const QString path = fontbox->entries().entry(caret);
    setStatusPanelText(0, entryPositionText(path, caret, fontbox->count()));
    const SelectionInfo info = selectionInfoFor(path, m_platform, *TTFinfo);
    // The panel shows the lines; the widget keeps line feeds only.
    lbinfo->setPlainText(QString(info.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TMainForm::ShowScrollPosition(bool byWheel)
{
    // Composed before the list scrolls, so it tells where the list was.
    if (fontbox->count() == 0 || (byWheel && fontbox->caretIndex() < 0))
        return;
    const int top = fontbox->topIndex();
    setStatusPanelText(0, entryPositionText(fontbox->entries().entry(top), top, fontbox->count()));
}

void TMainForm::acWindowsfontsExecute()
{
    selectFolder(m_platform.specialFolder(SpecialFolder::Fonts));
}

void TMainForm::acWindowsfontsUpdate()
{
    acWindowsfonts->setEnabled(CurrentFolder() != m_platform.specialFolder(SpecialFolder::Fonts));
}

void TMainForm::Explore1Click()
{
    m_platform.shellExecute(ShellVerb::Explore, CurrentFolder());
}

void TMainForm::Open1Click()
{
    m_platform.shellExecute(ShellVerb::Open, CurrentFolder());
}

void TMainForm::Properties2Click()
{
    m_platform.shellExecute(ShellVerb::Properties, CurrentFolder());
}

void TMainForm::fontboxPopup(const QPoint &globalPosition)
{
    // The opening check shared with the tray menu: nothing opens on an empty list.
    if (fontbox->count() == 0)
        return;
    PopupMenu1->popup(globalPosition);
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        AppHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!m_endingThroughException) {
        m_settings->savePlacement(
            capturePlacement(*this, fontboxcolors->backgroundIndex(), fontboxcolors->foregroundIndex()));
        FormClose();
    }
    event->accept();
}

void TMainForm::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    ShowEmptyListNotice();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fontbox->viewport()->update();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

} // namespace typoscope

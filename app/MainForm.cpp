#include "app/MainForm.h"
#include "platform/InterfaceFonts.h"

#include "app/ProgramSettings.h"
#include "app/ToolTipPause.h"
#include "app/Tray.h"
#include "app/VersionQueries.h"
#include "app/WindowPlacement.h"
#include "app/options.h"
#include "app/unSplash.h"

#include "app/WinIni.h"
#include "fontinfo/SelectionInfo.h"
#include "fontinfo/VqTTFinfo.h"
#include "operations/ExternalViewers.h"
#include "operations/FontCopy.h"
#include "operations/PermanentInstall.h"
#include "operations/SampleDrag.h"
#include "operations/TemporaryLoads.h"
#include "platform/Paths.h"
#include "platform/SilentAbort.h"
#include "samples/ColorGrid.h"
#include "samples/FaceResolution.h"
#include "samples/FontEntryModel.h"
#include "samples/SampleDelegate.h"
#include "samples/SampleRules.h"
#include "samples/SamplesList.h"
#include "sources/FolderScan.h"
#include "sources/InstalledFontTable.h"
#include "sources/ShellTree.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>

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
    return interfaceFont(family, points);
}

} // namespace

TMainForm::TMainForm(Platform &platform, QWidget *parent)
    : QMainWindow(parent), m_platform(platform), m_programEnd([](int exitCode) {
          // Only a running loop can end; before it runs the start-up ends itself.
          if (QThread::currentThread()->loopLevel() > 0)
              QCoreApplication::exit(exitCode);
      })
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    setFont(pointFont(QStringLiteral("Arial"), 8));
    resize(699, 522);
    // The settings file is loaded while the window is loaded, before its creation handler.
    m_settings = std::make_unique<ProgramSettings>(m_platform);
    TTFinfo = std::make_unique<TVqTTFinfo>(m_platform);
    m_toolTipPause = new ToolTipPause(this);
    buildActions();

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setHandleWidth(4);
    splitter->setOpaqueResize(false); // drags as a line
    splitter->setChildrenCollapsible(false);
    buildTreePane(splitter);
    buildSamplesPane(splitter);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({209, 490});
    column->addWidget(splitter, 1);
    buildInfoStrip(central);
    column->addWidget(lbinfo);
    setCentralWidget(central);
    buildStatusBar();
    applyListColour();

    buildMenus();
    m_tray = new Tray(
        this, poptray, [this] { return fontbox->count() > 0; }, this);
    trackMenuHints();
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
    connect(acInstallfont, &QAction::triggered, this, &TMainForm::acInstallfontExecute);
    connect(acCharmap, &QAction::triggered, this, &TMainForm::acCharmapExecute);
    connect(acWinsample, &QAction::triggered, this, &TMainForm::acWinsampleExecute);
    connect(acProperties, &QAction::triggered, this, &TMainForm::acPropertiesExecute);
}

void TMainForm::buildTreePane(QWidget *parent)
{
    shell = new ShellTree(m_platform, parent);
    shell->setObjectName(QStringLiteral("shell"));
    shell->setFont(pointFont(QStringLiteral("Tahoma"), 8));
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
    connect(shell, &ShellTree::folderChanged, this, &TMainForm::shellChange);
    connect(shell, &QTreeView::clicked, this, &TMainForm::shellClick);
}

void TMainForm::buildSamplesPane(QWidget *parent)
{
    auto *rightPane = new QWidget(parent);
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
    // A click, and a caret the user's keys moved, as a list box's selection change.
    connect(fontbox, &QAbstractItemView::clicked, this, &TMainForm::fontboxClick);
    connect(fontbox, &SamplesList::caretMovedByUser, this, &TMainForm::fontboxClick);
    connect(fontbox, &SamplesList::aboutToScroll, this, &TMainForm::ShowScrollPosition);
    // A double click anywhere on the list, as on a list box, opens the font viewer.
    fontbox->viewport()->installEventFilter(this);
    m_sampleDrag = new SampleDrag(*fontbox, this);
    shell->setDropAcceptance([this](const QMimeData *data) { return !m_copyRunning && m_sampleDrag->isOurs(data); });
    connect(shell, &ShellTree::entriesDropped, this, [this](const QPersistentModelIndex &node) {
        // Taken at the drop; the copy runs once the drag has ended, outside
        // the drag's own event handling.
        const QStringList entries = selectedEntries(*fontbox);
        QMetaObject::invokeMethod(
            this, [this, node, entries] { shellDragDrop(node, entries); }, Qt::QueuedConnection);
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
    connect(fontboxcolors, &ColorGrid::changed, this, &TMainForm::fontboxcolorsChange);
    row->addWidget(Colorpanel);
}

void TMainForm::buildInfoStrip(QWidget *parent)
{
    managedlg = new QProgressDialog(this);
    managedlg->setObjectName(QStringLiteral("managedlg"));
    managedlg->setWindowModality(Qt::NonModal);
    managedlg->setMinimumDuration(0);
    managedlg->setAutoClose(false);
    managedlg->setAutoReset(false);
    auto *status = new QLabel(managedlg);
    status->setTextFormat(Qt::PlainText);
    managedlg->setLabel(status);
    managedlg->setCancelButtonText(QStringLiteral("Cancel"));
    managedlg->setMinimumWidth(360);
    // A new progress dialog would show itself after its minimum duration.
    managedlg->reset();
    managedlg->hide();

    lbinfo = new QPlainTextEdit(parent);
    lbinfo->setObjectName(QStringLiteral("lbinfo"));
    lbinfo->setReadOnly(true);
    lbinfo->setFixedHeight(39);
    lbinfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TMainForm::buildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    for (int panel = 0; panel < 2; ++panel) {
        m_statusPanels[panel] = new QLabel(StatusBar1);
        m_statusPanels[panel]->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        m_statusPanels[panel]->setTextFormat(Qt::PlainText);
    }
    m_statusPanels[0]->setFixedWidth(300);
    // A long hint is clipped by its panel; it never widens the window.
    m_statusPanels[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_statusPanels[1]->setMinimumWidth(0);
    StatusBar1->addWidget(m_statusPanels[0]);
    StatusBar1->addWidget(m_statusPanels[1], 1);
    setStatusBar(StatusBar1);
}

void TMainForm::applyListColour()
{
    QPalette palette = fontbox->palette();
    palette.setColor(QPalette::Base, fontboxcolors->backgroundColor());
    fontbox->setPalette(palette);
}

void TMainForm::fontboxcolorsChange()
{
    applyListColour();
    fontbox->clearSampleCache();
    fontbox->viewport()->update();
}

void TMainForm::cbfnameClick()
{
    fontbox->clearSampleCache();
    fontbox->viewport()->update();
}

void TMainForm::buildMenus()
{
    QMenuBar *MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *file = MainMenu1->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Close"), this, &TMainForm::Close1Click);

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

    QAction *options = MainMenu1->addAction(QStringLiteral("Options"));
    connect(options, &QAction::triggered, this, &TMainForm::Options1Click);

    QMenu *info = MainMenu1->addMenu(QStringLiteral("Info"));
    info->addAction(QStringLiteral("About"), this, &TMainForm::About1Click);
    info->addAction(QStringLiteral("More.."), this, &TMainForm::More1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    addInstallItem(PopupMenu1);
    PopupMenu1->addAction(acCharmap);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(acProperties);
    PopupMenu1->addAction(acWinsample);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(cbfname);
    connect(cbfname, &QAction::toggled, this, &TMainForm::cbfnameClick);

    poptray = new QMenu(this);
    poptray->setObjectName(QStringLiteral("poptray"));
    poptray->addAction(QStringLiteral("Exit"), this, &TMainForm::Exit1Click);
    poptray->addSeparator();
    poptray->addAction(QStringLiteral("Restore"), this, &TMainForm::Restore1Click);
}

void TMainForm::trackMenuHints()
{
    // A menu sends no hint for a disabled item, and a popup menu's hints stop
    // at the menu; the item under the pointer is looked up instead.
    for (QMenu *menu : findChildren<QMenu *>()) {
        menu->setMouseTracking(true);
        menu->installEventFilter(this);
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && fontbox && watched == fontbox->viewport()) {
        // The silent abort ends here: thrown on through the toolkit's event
        // delivery it would skip the toolkit's own clean-up of the event.
        try {
            fontboxDblClick();
        } catch (const SilentAbort &) {
        }
    }
    if (event->type() == QEvent::MouseMove) {
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            const QAction *item = menu->actionAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            AppHint(item ? item->statusTip() : QString());
        }
    }
    return QMainWindow::eventFilter(watched, event);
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
    m_temporaryLoads = std::make_unique<TemporaryLoads>(m_platform, CharacterMapFonts);
    m_install = std::make_unique<PermanentInstall>(m_platform, *TTFinfo, *m_installedFonts, *m_temporaryLoads);
    m_viewers = std::make_unique<ExternalViewers>(m_platform, *m_temporaryLoads, [this](const QString &face) {
        return writeCharacterMapFont(winIniPath(m_platform.specialFolder(SpecialFolder::AppData)), face);
    });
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

void TMainForm::attachOptionsDialog(TForm3 &options, const QString &commandLineFolder)
{
    m_options = &options;
    connect(m_options, &TForm3::closed, this, &TMainForm::optionsClosed);
    const OptionsSettings loaded =
        m_settings->readAtOptionsCreation(m_platform.specialFolder(SpecialFolder::Fonts), [this](const QString &path) {
            // A NUL ends the name the system sees: such a path names no folder of ours.
            return !path.contains(QChar(u'\0')) && m_platform.directoryExists(path);
        });
    m_options->FormCreate(loaded);
    if (!commandLineFolder.isEmpty() && selectFolder(commandLineFolder))
        return;
    if (!loaded.startFolder.isEmpty())
        openStartFolder(loaded.startFolder);
}

void TMainForm::openStartFolder(const QString &folder)
{
    // A folder the tree cannot show starts at the Fonts folder, as a missing one does.
    if (!selectFolder(folder))
        selectFolder(m_platform.specialFolder(SpecialFolder::Fonts));
}

void TMainForm::optionsClosed()
{
    // A new size measures every row afresh; drawing then sets the final heights.
    fontbox->clearSampleCache();
    fontbox->entries().setAllRowHeights(measureItemHeight(sampleSize()));
    fontbox->relayoutRows();
    fontbox->viewport()->update();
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

void TMainForm::Close1Click()
{
    close();
}

void TMainForm::Options1Click()
{
    emit optionsRequested();
}

void TMainForm::About1Click()
{
    if (m_aboutBox)
        m_aboutBox->About1Click(GetVersionText(m_platform));
}

void TMainForm::More1Click()
{
    emit moreRequested();
}

void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::Restore1Click()
{
    m_tray->Restore1Click();
}

void TMainForm::AppMinimize()
{
    // Minimising is the tray's: it watches the window's state itself.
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
    m_temporaryLoads->ReleaseCharacterMapFonts();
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
    m_install.reset();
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
    return shell->selectedFolderNode();
}

QString TMainForm::CurrentFolder() const
{
    return shell->CurrentFolder();
}

bool TMainForm::selectFolder(const QString &path)
{
    return shell->selectFolder(path);
}

void TMainForm::shellChange()
{
    shell->setCursor(Qt::WaitCursor);
    // A drop's copy holds the list in update mode across its two rescans.
    const bool updatesWereEnabled = fontbox->updatesEnabled();
    fontbox->setUpdatesEnabled(false);
    QStringList FolderScanResult;
    const QString folder = CurrentFolder();
    // Restores the cursor and repaints also when a step throws.
    struct EndBulkUpdate {
        TMainForm *form;
        bool enable;
        ~EndBulkUpdate()
        {
            form->fontbox->setUpdatesEnabled(enable);
            form->shell->unsetCursor();
            form->fontbox->viewport()->update();
        }
    } endBulkUpdate{this, updatesWereEnabled};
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
    m_programEnd(1);
}

int TMainForm::toolTipHidePause() const
{
    return m_toolTipPause->pause();
}

void TMainForm::updateActions()
{
    acWindowsfontsUpdate();
    acInstallfontUpdate();
    acCharmapUpdate();
    acWinsampleUpdate();
    acPropertiesUpdate();
}

QString TMainForm::caretEntry() const
{
    const int caret = fontbox->caretIndex();
    return caret >= 0 && caret < fontbox->count() ? fontbox->entries().entry(caret) : QString();
}

void TMainForm::acCharmapExecute()
{
    m_viewers->charmapExecute(this, caretEntry());
}

void TMainForm::acCharmapUpdate()
{
    acCharmap->setEnabled(charmapEnabled(fontbox->count(), caretEntry()));
}

void TMainForm::acWinsampleExecute()
{
    m_viewers->winsampleExecute(fontbox->count(), caretEntry());
}

void TMainForm::acWinsampleUpdate()
{
    acWinsample->setEnabled(winsampleEnabled(fontbox->count()));
}

void TMainForm::acPropertiesExecute()
{
    m_viewers->propertiesExecute(caretEntry());
}

void TMainForm::acPropertiesUpdate()
{
    acProperties->setEnabled(propertiesEnabled(fontbox->count()));
}

void TMainForm::fontboxDblClick()
{
    // The font viewer command itself, without its enabling rule.
    acWinsampleExecute();
}

void TMainForm::repaintSamples()
{
    // An install changes the rows' install state: nothing drawn before it is reused.
    fontbox->clearSampleCache();
    fontbox->viewport()->update();
}

void TMainForm::acInstallfontExecute()
{
    const int caret = fontbox->caretIndex();
    m_install->execute(this, fontbox->count(), caret, caret >= 0 ? fontbox->entries().entry(caret) : QString(),
                       [this] { repaintSamples(); });
}

void TMainForm::acInstallfontUpdate()
{
    const int caret = fontbox->caretIndex();
    acInstallfont->setEnabled(
        installFontEnabled(fontbox->count(), caret >= 0 ? fontbox->entries().entry(caret) : QString()));
}

void TMainForm::showInfoText(const QString &text)
{
    // Straight into the document: the edit's own setPlainText also selects,
    // measures and scrolls to its text cursor, which this read-only panel
    // never shows. It shows the text from its first line.
    lbinfo->document()->setPlainText(text);
    lbinfo->verticalScrollBar()->setValue(0);
}

void TMainForm::shellClick()
{
    showInfoText(kDragDropHint);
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
    if (const QModelIndex folder = selectedFolderNode(); folder.isValid())
        LastClickedFolderNode = folder;
    const QString path = fontbox->entries().entry(caret);
    setStatusPanelText(0, entryPositionText(path, caret, fontbox->count()));
    SelectionInfo info;
    try {
        info = selectionInfoFor(path, m_platform, *TTFinfo);
    } catch (...) {
        // The panel shows the install hint until the entry's lines replace
        // it; set only when they do not come, so a caret step lays it out once.
        showInfoText(installHintText());
        throw;
    }
    // The panel shows the lines; the widget keeps line feeds only.
    showInfoText(QString(info.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    if (info.namesShown)
        m_toolTipPause->setPause(4000);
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

void TMainForm::fontboxPopup(const QPoint &globalPosition)
{
    // The opening check shared with the tray menu: nothing opens on an empty list.
    if (fontbox->count() == 0)
        return;
    PopupMenu1->popup(globalPosition);
}

void TMainForm::shellDragDrop(const QPersistentModelIndex &node, const QStringList &entries)
{
    // The copy lets events through, so a second drop may arrive meanwhile.
    if (m_copyRunning)
        return;
    m_copyRunning = true;
    fontbox->setUpdatesEnabled(false);
    managedlg->reset();
    managedlg->setWindowTitle(copyDialogCaption(static_cast<int>(entries.size())));
    managedlg->setLabelText({});
    managedlg->setMinimum(0);
    managedlg->setValue(0);
    managedlg->adjustSize();
    if (const QScreen *screen = managedlg->screen())
        managedlg->move(screen->availableGeometry().center() - managedlg->rect().center());
    managedlg->show();

    QPointer<TMainForm> alive(this);
    FontCopyOutcome outcome;
    QString target;
    {
        // Whatever ends the copy, the list and the tree are put back.
        struct PutBack {
            QPointer<TMainForm> form;
            ~PutBack()
            {
                if (!form)
                    return;
                if (form->LastClickedFolderNode.isValid())
                    form->shell->setCurrentIndex(form->LastClickedFolderNode);
                form->fontbox->setCaretIndex(form->LastClickedIndex);
                form->managedlg->hide();
                form->fontbox->setUpdatesEnabled(true);
                form->fontbox->viewport()->update();
                form->m_copyRunning = false;
            }
        } putBack{alive};
        // With no folder under the pointer there is nowhere to copy to.
        if (node.isValid()) {
            shell->setCurrentIndex(node);
            target = CurrentFolder();
            outcome = copyFontFiles(m_platform, *managedlg, entries, target, [alive] {
                QCoreApplication::processEvents();
                return !alive.isNull();
            });
        }
    }
    if (alive && !outcome.failures.isEmpty())
        showInfoText(copyFailureText(target, outcome.failures));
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
    // A copy still running stops after its current file; the folder stored as
    // the last one is the user's, not the drop's target.
    if (m_copyRunning) {
        managedlg->cancel();
        if (LastClickedFolderNode.isValid())
            shell->setCurrentIndex(LastClickedFolderNode);
    }
    if (!m_endingThroughException) {
        m_settings->savePlacement(
            capturePlacement(*this, fontboxcolors->backgroundIndex(), fontboxcolors->foregroundIndex()));
        FormClose();
    }
    event->accept();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        AppMinimize();
}

void TMainForm::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // The list is painted next in this same pass, with the notice.
    fontbox->showEmptyListNotice(false);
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
        // The position panel's text changes at every caret step; at a fixed
        // size (the one the bar gave it) a new text does not lay the whole
        // window out again.
        m_statusPanels[0]->setFixedHeight(m_statusPanels[0]->height());
        FormShow();
    }
}

} // namespace typoscope

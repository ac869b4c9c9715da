#pragma once
// `TMainForm`: the main window. It composes the folder tree, the samples list,
// the colour column, the info strip and the status bar, owns the program's
// lists, and runs the start-up, close and destruction steps in their order.
// Each handler hands its work to the subsystem that owns it.
// Threading: user-interface thread.

#include "platform/Platform.h"

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressDialog;

namespace typoscope {

class ColorGrid;
class TVqTTFinfo;
class InstalledFontTable;
class ProgramSettings;
class SampleDrag;
class SamplesList;
class ShellTree;
class TForm3;
class TemporaryLoads;
class PermanentInstall;
class ExternalViewers;
class TSplash;
class ToolTipPause;
class Tray;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(Platform &platform, QWidget *parent = nullptr);
    ~TMainForm() override;

    Platform &platform() const { return m_platform; }

    // Controls other windows and the tests reach, named as the layout names them.
    ShellTree *shell = nullptr;
    SamplesList *fontbox = nullptr;
    QPlainTextEdit *lbinfo = nullptr;
    // The progress of a copy by drag and drop; shown while one runs.
    QProgressDialog *managedlg = nullptr;
    SampleDrag *sampleDrag() const { return m_sampleDrag; }

    QMenu *PopupMenu1 = nullptr;
    QMenu *poptray = nullptr;

    QAction *acWindowsfonts = nullptr;
    QAction *acInstallfont = nullptr;
    QAction *acCharmap = nullptr;
    QAction *acProperties = nullptr;
    QAction *acWinsample = nullptr;
    QAction *cbfname = nullptr;

    // Lists owned from creation to destruction.
    // `InstalledFontNames` and `InstalledFontFiles` with their look-ups.
    InstalledFontTable &installedFonts() const { return *m_installedFonts; }
    QStringList CharacterMapFonts;
    // Loads and unloads of `CharacterMapFonts` and the install, with the broadcast.
    TemporaryLoads &temporaryLoads() const { return *m_temporaryLoads; }
    QStringList FavoriteFolders;
    OsVersionRecord osVersion;

    QString LastSampleFace;
    int LastClickedIndex = 0;
    QPersistentModelIndex LastClickedFolderNode;

    // The live sample text and size: the options dialog's fields.
    QString sampleText() const;
    int sampleSize() const;

    // Start-up steps that need the windows created after this one: the options
    // dialog loads the options and opens the start folder (a folder from the
    // command line in its place, whatever the options say); the about box.
    void attachOptionsDialog(TForm3 &options, const QString &commandLineFolder = {});
    void attachAboutBox(TSplash &about);
    // The stored placement, applied before the window is first shown.
    void restorePlacement();

    ProgramSettings &settings() const { return *m_settings; }
    TSplash *startupSplash() const { return m_startupSplash.get(); }
    Tray *tray() const { return m_tray; }

    QString statusPanelText(int panel) const;
    void setStatusPanelText(int panel, const QString &text);

    // The path of the folder selected in the tree; empty when none is.
    QString CurrentFolder() const;
    QModelIndex selectedFolderNode() const;
    // Selects a folder in the tree; the selection change runs the scan.
    // Returns false when the tree cannot show that path.
    bool selectFolder(const QString &path);

    void shellChange();
    void ShowEmptyListNotice();
    void AppHint(const QString &hint);
    // Ends the program at once after an unhandled exception: no close handler
    // runs. Before the main loop runs, the start-up sees endingThroughException
    // and ends instead of running it.
    void AppException();
    bool endingThroughException() const { return m_endingThroughException; }
    // How the program ends (exit code); tests record it instead.
    void setProgramEnd(std::function<void(int)> end) { m_programEnd = std::move(end); }

    // How long a tooltip stays up, in milliseconds; -1 for the style's own.
    int toolTipHidePause() const;

    // Enables and disables the commands; runs whenever the program is idle.
    void updateActions();
    // Draws every visible entry afresh (classification, label, sample).
    void repaintSamples();

    void acInstallfontExecute();
    void acInstallfontUpdate();
    // The outside viewers: character map, font viewer, file properties.
    void acCharmapExecute();
    void acCharmapUpdate();
    void acWinsampleExecute();
    void acWinsampleUpdate();
    void acPropertiesExecute();
    void acPropertiesUpdate();
    void fontboxDblClick();
    // The entry holding the caret; empty when there is none.
    QString caretEntry() const;

    // Menu handlers.
    void Close1Click();
    void Options1Click();
    void About1Click();
    void More1Click();
    void Exit1Click();
    void Restore1Click();
    void AppMinimize();

signals:
    void optionsRequested();
    void moreRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildActions();
    void buildTreePane(QWidget *parent);
    void buildSamplesPane(QWidget *parent);
    void buildInfoStrip(QWidget *parent);
    void buildStatusBar();
    void buildMenus();
    void trackMenuHints();
    void applyListColour();
    void FormCreate();
    void FormShow();
    void showInfoText(const QString &text);
    void FormClose();
    void FormDestroy();

    void shellClick();
    void fontboxClick();
    void fontboxcolorsChange();
    void cbfnameClick();
    void optionsClosed();
    void ShowScrollPosition(bool byWheel);
    void acWindowsfontsExecute();
    void acWindowsfontsUpdate();
    void fontboxPopup(const QPoint &globalPosition);
    void shellDragDrop(const QPersistentModelIndex &node, const QStringList &entries);
    void openStartFolder(const QString &folder);

    Platform &m_platform;
    std::unique_ptr<ProgramSettings> m_settings;
    std::unique_ptr<TVqTTFinfo> TTFinfo;
    std::unique_ptr<InstalledFontTable> m_installedFonts;
    std::unique_ptr<TemporaryLoads> m_temporaryLoads;
    std::unique_ptr<PermanentInstall> m_install;
    std::unique_ptr<ExternalViewers> m_viewers;
    std::unique_ptr<TSplash> m_startupSplash;
    QWidget *Colorpanel = nullptr;
    ColorGrid *fontboxcolors = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QAction *acAdd = nullptr;
    QAction *acRemove = nullptr;
    TForm3 *m_options = nullptr;
    TSplash *m_aboutBox = nullptr;
    Tray *m_tray = nullptr;
    ToolTipPause *m_toolTipPause = nullptr;
    QLabel *m_statusPanels[2] = {nullptr, nullptr};
    std::function<void(int)> m_programEnd;
    bool m_endingThroughException = false;
    bool m_shown = false;
    SampleDrag *m_sampleDrag = nullptr;
    bool m_copyRunning = false;
};

} // namespace typoscope

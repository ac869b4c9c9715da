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

#include <memory>

class QAction;
class QFileSystemModel;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTreeView;

namespace typoscope {

class ColorGrid;
class TVqTTFinfo;
class InstalledFontTable;
class ProgramSettings;
class SamplesList;
class TForm3;
class TSplash;
class Tray;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(Platform &platform, QWidget *parent = nullptr);
    ~TMainForm() override;

    Platform &platform() const { return m_platform; }

    // Controls, named as the window layout names them.
    QTreeView *shell = nullptr;
    QFileSystemModel *shellModel = nullptr;
    SamplesList *fontbox = nullptr;
    QWidget *Colorpanel = nullptr;
    ColorGrid *fontboxcolors = nullptr;
    QPlainTextEdit *lbinfo = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QMenu *poptray = nullptr;

    QAction *acWindowsfonts = nullptr;
    QAction *acInstallfont = nullptr;
    QAction *acCharmap = nullptr;
    QAction *acProperties = nullptr;
    QAction *acWinsample = nullptr;
    QAction *acAdd = nullptr;
    QAction *acRemove = nullptr;
    QAction *cbfname = nullptr;

    // Lists owned from creation to destruction.
    // `InstalledFontNames` and `InstalledFontFiles` with their look-ups.
    InstalledFontTable &installedFonts() const { return *m_installedFonts; }
    QStringList CharacterMapFonts;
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
    void About1Click();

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
    // Ends the program at once after an unhandled exception: no close handler runs.
    void AppException();
    bool endingThroughException() const { return m_endingThroughException; }

    // Enables and disables the commands; runs whenever the program is idle.
    void updateActions();

signals:
    void optionsRequested();
    void moreRequested();
    void restoreRequested();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void buildActions();
    void buildMenus();
    void applyListColour();
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();

    void shellClick();
    void fontboxClick();
    void ShowScrollPosition(bool byWheel);
    void acWindowsfontsExecute();
    void acWindowsfontsUpdate();
    void Explore1Click();
    void Open1Click();
    void Properties2Click();
    void fontboxPopup(const QPoint &globalPosition);

    Platform &m_platform;
    std::unique_ptr<ProgramSettings> m_settings;
    std::unique_ptr<TVqTTFinfo> TTFinfo;
    std::unique_ptr<InstalledFontTable> m_installedFonts;
    std::unique_ptr<TSplash> m_startupSplash;
    TForm3 *m_options = nullptr;
    TSplash *m_aboutBox = nullptr;
    Tray *m_tray = nullptr;
    QLabel *m_statusPanels[2] = {nullptr, nullptr};
    bool m_endingThroughException = false;
    // The selected folder while the tree's model refreshes a listing.
    QString m_folderKeptAcrossRefresh;
    bool m_restoringSelection = false;
    bool m_shown = false;
};

} // namespace typoscope

// The main window as a user meets it: its size, the keys on the samples list,
// the folder tree at first sight, the hints of every menu item, the colours,
// the tooltips after a read, and an ending before the program's loop runs.
#include "app/Application.h"
#include "app/ProgramSettings.h"
#include "app/ToolTipPause.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/ColorGrid.h"
#include "samples/FontEntryModel.h"
#include "samples/SamplesList.h"
#include "sources/ShellTree.h"
#include "support/MainFormHarness.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// Long enough to go past the window's width once it is a status panel's text; the first test
// checks that it widens neither the window nor the size stored for it.
const QString kSamplesHint =
    QStringLiteral("Samples View. Click \"Options\" and change sample text or Right click - \"Font Names\"  to show "
                   "font names  as sample text.");

// settingsFilePath decides the file's name under the test environment's config home.
QString settingsFile()
{
    return settingsFilePath(TestEnvironment::instance().configHome);
}

void writeSettings(const QByteArray &text)
{
    // Clears any earlier settings first, so the file holds only the given text, then creates the
    // parent folders the removal took away.
    QDir(TestEnvironment::instance().configHome + QStringLiteral("/Korvanta")).removeRecursively();
    QDir().mkpath(QFileInfo(settingsFile()).path());
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QString iniValue(const QString &key)
{
    QSettings ini(settingsFile(), QSettings::IniFormat);
    const QVariant value = ini.value(key);
    // QSettings reads a comma-separated value such as 1,2,3,4 as a string list, so it is joined
    // back with commas; the NormPos check splits it again.
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
}

QString fontFolderOf(int count)
{
    // Writes count copies of one synthetic font, all of family Keyed, as k0.ttf up to
    // k(count-1).ttf; the key test looks for that family in the info memo.
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("keys"));
    for (int i = 0; i < count; ++i)
        writeFile(folder + QStringLiteral("/k%1.ttf").arg(i), SfntBuilder().setFamily(QStringLiteral("Keyed")).build());
    return folder;
}

// Each test starts without a settings file and leaves none.
class FrameWindow : public ::testing::Test {
protected:
    void SetUp() override { removeSettings(); }
    void TearDown() override { removeSettings(); }
    static void removeSettings()
    {
        // The same folder writeSettings clears before it writes, so no test sees another's
        // settings.
        QDir(TestEnvironment::instance().configHome + QStringLiteral("/Korvanta")).removeRecursively();
    }
};

} // namespace

TEST_F(FrameWindow, ALongHintNeverWidensTheWindowNorItsStoredSize)
{
    writeSettings("[Settings]\nOpen=0\n");
    // The first run sets a 699 x 522 geometry and closes; the second run sets none, so it must
    // find 699 x 522 left in the settings by the first.
    for (int run = 0; run < 2; ++run) {
        LinuxPlatform platform;
        TyposcopeWindows windows(platform);
        windows.show();
        if (run == 0) {
            // Drops any maximised state first so the geometry applies to the window itself.
            windows.mainForm.setWindowState(Qt::WindowNoState);
            windows.mainForm.setGeometry(40, 40, 699, 522);
        }
        QApplication::processEvents();
        // The pointer over the list: its hint goes to the second panel.
        QStatusTipEvent tip(kSamplesHint);
        QApplication::sendEvent(windows.mainForm.fontbox, &tip);
        QApplication::processEvents();
        EXPECT_EQ(windows.mainForm.statusPanelText(1), kSamplesHint);
        EXPECT_EQ(windows.mainForm.size(), QSize(699, 522)) << "run " << run;
        // The minimum size hint must fit as well as the size, so that a panel's text cannot raise
        // the smallest width the layout allows.
        EXPECT_LE(windows.mainForm.minimumSizeHint().width(), 699);
        windows.mainForm.close();
    }
}

TEST_F(FrameWindow, TheUsersKeysOnTheListShowTheCaretEntryButAScanShowsTheFolder)
{
    // Thirty entries give the caret room to move with every key in the table below.
    const QString folder = fontFolderOf(30);
    MainFormHarness harness;
    harness.openFolder(folder);
    SamplesList *list = harness.form->fontbox;
    ASSERT_EQ(list->count(), 30);
    // The caret set by the scan is no click.
    EXPECT_EQ(harness.form->statusPanelText(0), folder + QStringLiteral("   30 file(s)"));
    list->setFocus();
    // Plain, Shift and Control forms of the moving keys; each must count as the user choosing the
    // caret entry.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Down, Qt::NoModifier},      {Qt::Key_Down, Qt::ShiftModifier},
                {Qt::Key_Down, Qt::ControlModifier}, {Qt::Key_End, Qt::NoModifier},
                {Qt::Key_Up, Qt::ShiftModifier},     {Qt::Key_PageUp, Qt::NoModifier},
                {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_PageDown, Qt::ShiftModifier}};
    for (const auto &k : keys) {
        // The hint panel is filled and the memo emptied before each key, so the checks prove this
        // key's own effect: the hint cleared and the memo refilled.
        harness.form->setStatusPanelText(1, QStringLiteral("a hint"));
        harness.form->lbinfo->clear();
        QTest::keyClick(list, k.key, k.modifiers);
        const int caret = list->caretIndex();
        ASSERT_GE(caret, 0);
        const QString path = list->entries().entry(caret);
        // The position is one-based: a caret at index 4 shows the path, three blanks and "5 of
        // 30".
        EXPECT_EQ(harness.form->statusPanelText(0), path + QStringLiteral("   %1 of 30").arg(caret + 1))
            << k.key << " " << k.modifiers;
        EXPECT_EQ(harness.form->statusPanelText(1), QString());
        EXPECT_TRUE(harness.form->lbinfo->toPlainText().contains(QStringLiteral("Family: Keyed")));
        // Keys move LastClickedIndex as clicks do.
        EXPECT_EQ(harness.form->LastClickedIndex, caret);
    }
    // A new scan sets the caret again without a click.
    harness.form->selectFolder(TestEnvironment::instance().fontsFolder);
    harness.openFolder(folder);
    EXPECT_EQ(harness.form->statusPanelText(0), folder + QStringLiteral("   30 file(s)"));
}

TEST_F(FrameWindow, WithNothingSelectedTheTreeShowsTheFirstLevelOfFolders)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    auto *model = static_cast<QFileSystemModel *>(form.shell->model());
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    const QModelIndex root = model->index(QStringLiteral("/"));
    ASSERT_TRUE(root.isValid());
    // A fresh form has no selected folder, yet its root must already be expanded.
    EXPECT_FALSE(form.selectedFolderNode().isValid());
    EXPECT_TRUE(form.shell->isExpanded(root));
    // The model loads rows in the background, so this waits up to ten seconds for the root's
    // children.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) > 0; }, 10000));
    // The first folder below the root is a visible row of the tree.
    const QModelIndex first = form.shell->indexBelow(root);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.parent(), root);
}

TEST_F(FrameWindow, TheTreeNeverOpensAFileBesideItsFolders)
{
    // Files beside the selected folder: a FIFO, whose opening would block, and
    // plain files of no known type. The system reports every open of them.
    const QString parent = TestEnvironment::makeFolder(QStringLiteral("beside"));
    ASSERT_TRUE(QDir(parent).mkdir(QStringLiteral("shown")));
    for (const char *name : {"no-extension", "data.unknownkind"})
        writeFile(parent + QLatin1Char('/') + QLatin1String(name), QByteArray("plain bytes\n"));
    // Mode 0600; opening a FIFO for reading blocks until a writer appears, so one open by the tree
    // would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(parent + QStringLiteral("/pipe")).constData(), 0600), 0);
    // Non-blocking, so the drain loop below stops once the queued events are read.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // IN_OPEN on the parent reports each open of an entry inside it, with the entry's name in the
    // event.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(parent).constData(), IN_OPEN), 0);
    {
        // Platform and form end with this block, so every open they make is queued before the
        // events are read.
        LinuxPlatform platform;
        TMainForm form(platform);
        auto *model = static_cast<QFileSystemModel *>(form.shell->model());
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        form.resize(600, 400);
        form.show();
        // Selecting "shown" makes the model list its parent, where the FIFO and the plain files
        // lie.
        ASSERT_TRUE(form.selectFolder(parent + QStringLiteral("/shown")));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The first argument of directoryLoaded is the loaded path; the wait ends once it
                // is the parent itself.
                for (const QList<QVariant> &signal : loaded)
                    if (signal.at(0).toString() == parent)
                        return true;
                return false;
            },
            10000));
        // Paint the tree so every row's icon is asked for.
        form.shell->grab();
        QTest::qWait(100);
        // The current row must still have an icon, so the check cannot pass through a tree that
        // asks for none.
        EXPECT_FALSE(model->data(form.shell->currentIndex(), Qt::DecorationRole).isNull());
    }
    QStringList opened;
    // Aligned for inotify_event so the casts below read whole headers out of the buffer.
    alignas(inotify_event) char buffer[4096];
    // Reads until nothing is queued; on the non-blocking descriptor read then returns -1 and the
    // loop ends.
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Events for the watched folder itself have len 0 and folder opens carry IN_ISDIR, so
            // only files beside it are kept.
            if (event->len > 0 && !(event->mask & IN_ISDIR))
                opened << QString::fromUtf8(event->name);
            // Each event is the fixed header plus len bytes of name: a 16-byte header with len 16
            // moves at by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    // Any name left is a file the tree opened; the message lists them.
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char(' ')).toStdString();
}

TEST_F(FrameWindow, EveryMenuItemShowsItsHintEnabledOrNot)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    form.show();
    // The second entry of the menu bar; the first two cases come from its menu.
    QMenu *openMenu = form.menuBar()->actions()[1]->menu();
    const struct {
        QMenu *menu;
        QString item;
    } cases[] = {{openMenu, QStringLiteral("Character Map")},
                 {openMenu, QStringLiteral("Properties")},
                 {form.PopupMenu1, QStringLiteral("Install font")},
                 {form.PopupMenu1, QStringLiteral("Windows Sample")}};
    // Every item checked here starts disabled, and its hint must still reach panel 1.
    for (const auto &c : cases) {
        QAction *item = nullptr;
        for (QAction *action : c.menu->actions())
            if (action->text() == c.item)
                item = action;
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isEnabled());
        c.menu->popup(QPoint(10, 10));
        QApplication::processEvents();
        // Panel 1 is emptied first so only this hover can fill it.
        form.setStatusPanelText(1, {});
        const QPointF at = c.menu->actionGeometry(item).center();
        // The hover is a move event at the item's centre, with the global point mapped from the
        // popup.
        QMouseEvent move(QEvent::MouseMove, at, c.menu->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(c.menu, &move);
        EXPECT_EQ(form.statusPanelText(1), item->statusTip()) << c.item.toStdString();
        // An empty tip would let the equality above pass with nothing shown.
        EXPECT_FALSE(item->statusTip().isEmpty());
        c.menu->hide();
    }
    // An enabled item of a popup menu reaches the main window too.
    form.acInstallfont->setEnabled(true);
    form.PopupMenu1->popup(QPoint(10, 10));
    QApplication::processEvents();
    form.setStatusPanelText(1, {});
    const QPointF at = form.PopupMenu1->actionGeometry(form.PopupMenu1->actions().first()).center();
    QMouseEvent move(QEvent::MouseMove, at, form.PopupMenu1->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form.PopupMenu1, &move);
    EXPECT_EQ(form.statusPanelText(1), form.acInstallfont->statusTip());
    form.PopupMenu1->hide();
}

TEST_F(FrameWindow, TheColourGridHoldsTheDefaultPaletteInOrder)
{
    ColorGrid grid;
    const QColor expected[] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                               {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                               {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                               {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    // Index i must give the i-th colour: black and the 128 tones first, silver at 7, grey at 8,
    // then the 255 tones ending in white at 15.
    for (int index = 0; index < 16; ++index) {
        grid.setForegroundIndex(index);
        EXPECT_EQ(grid.foregroundColor(), expected[index]) << index;
    }
}

TEST_F(FrameWindow, AfterASuccessfulReadTooltipsHideAfterFourSeconds)
{
    const QString folder = fontFolderOf(1);
    // A .pfm file beside the font gives the list a second entry whose read shows no names.
    writeFile(folder + QStringLiteral("/z.pfm"), buildPfm(PfmMetrics{}));
    MainFormHarness harness;
    auto *pause = harness.form->findChild<ToolTipPause *>();
    ASSERT_NE(pause, nullptr);
    QList<int> shownFor;
    // setShowText takes over showing the tooltip, so each show is recorded with its duration; its
    // text must be the tree's own tooltip.
    pause->setShowText([&](const QPoint &, const QString &text, QWidget *, int milliseconds) {
        EXPECT_EQ(text, harness.form->shell->toolTip());
        shownFor << milliseconds;
    });
    // A ToolTip help event at (5, 5) asks the tree for its tooltip as a pointer pause does.
    auto askTip = [&] {
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), harness.form->shell->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(harness.form->shell, &help);
    };
    harness.openFolder(folder);
    SamplesList *list = harness.form->fontbox;
    // The font sorts to row 0 and the .pfm to row 1; the clicks below rely on that order.
    ASSERT_EQ(list->count(), 2);
    // A .pfm entry shows no names: the style's own pause stays.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, harness.rowRect(1).center());
    askTip();
    EXPECT_TRUE(shownFor.isEmpty());
    EXPECT_EQ(harness.form->toolTipHidePause(), -1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, harness.rowRect(0).center());
    askTip();
    // One show, for 4000 ms, once the font's names were read.
    EXPECT_EQ(shownFor, QList<int>{4000});
    // Hides any tooltip left over so none stays up after the test.
    QToolTip::hideText();
}

TEST_F(FrameWindow, TheNextRepaintOfTheListRemovesTheEmptyListNotice)
{
    MainFormHarness harness;
    ASSERT_EQ(harness.form->fontbox->count(), 0);
    harness.form->ShowEmptyListNotice();
    // Two paints in a row: the notice lasts for one repaint only.
    const QImage withNotice = harness.paintList();
    const QImage after = harness.paintList();
    harness.saveShot(withNotice, QStringLiteral("empty-notice"));
    // More than 20 black pixels count as the notice's text; none in the second paint proves it is
    // gone.
    EXPECT_GT(countColour(withNotice, withNotice.rect(), Qt::black), 20);
    EXPECT_EQ(countColour(after, after.rect(), Qt::black), 0);
    EXPECT_FALSE(harness.form->fontbox->emptyListNoticeShown());
}

namespace {

// Says every folder exists, as a folder the tree still cannot show would.
class EveryFolderExistsPlatform : public LinuxPlatform {
public:
    bool directoryExists(const QString &) override { return true; }
};

// Fails a start-up step before the loop runs: the options' start folder look-up.
class FailingStartPlatform : public LinuxPlatform {
public:
    bool directoryExists(const QString &path) override
    {
        // Throws only for the path the test's settings name and leaves every other path to the
        // real check.
        if (path == QStringLiteral("/fails/at/start"))
            throw std::runtime_error("start-up step failed");
        return LinuxPlatform::directoryExists(path);
    }
};

} // namespace

TEST_F(FrameWindow, AStartFolderTheTreeCannotShowOrWithANulOpensTheFontsFolder)
{
    const QString fonts = TestEnvironment::instance().fontsFolder;
    // The explicit length 12 keeps the NUL in the value, so the stored folder is the fonts folder
    // followed by a NUL and "/elsewhere".
    const QByteArray withNul = "[Last]\nOpen=" + QFile::encodeName(fonts) + QByteArray("\0/elsewhere\n", 12);
    for (const QByteArray &settings : {QByteArray("[Last]\nOpen=/no/such/folder/at/all\n"), withNul}) {
        writeSettings(settings);
        EveryFolderExistsPlatform every;
        LinuxPlatform real;
        // The missing folder goes with the platform that says it exists, so only the tree's
        // failure to show it can lead to the fonts folder; the NUL case uses the real platform.
        LinuxPlatform &platform = settings == withNul ? real : static_cast<LinuxPlatform &>(every);
        TyposcopeWindows windows(platform);
        EXPECT_EQ(windows.mainForm.CurrentFolder(), fonts);
        EXPECT_NE(windows.mainForm.windowTitle(), QStringLiteral("MainForm"));
    }
}

TEST_F(FrameWindow, AnAbsurdStoredPlacementIsCutToTheScreen)
{
    // A normal position from -1000000 to 1000000 on both axes, far larger than any screen.
    writeSettings("[MainForm]\nFormVersion=0\nShowCmd=1\nFlags=0\nPixelsPerInch=96\nMinMaxPos=-1,-1,-1,-1\n"
                  "NormPos=-1000000,-1000000,1000000,1000000\n");
    {
        LinuxPlatform platform;
        TyposcopeWindows windows(platform);
        windows.show();
        QApplication::processEvents();
        const QRect available = windows.mainForm.screen()->availableGeometry();
        const QRect placed = windows.mainForm.normalGeometry();
        // The window manager's frame may shift it by its border.
        EXPECT_TRUE(available.size().boundedTo(placed.size()) == placed.size() && available.contains(placed.topLeft()))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height() << " in "
            << available.width() << "x" << available.height();
        windows.mainForm.close();
    }
    // Closing stored the placement again; entry 2 minus entry 0 is read as its width, which must
    // now be at most 10000.
    const QStringList saved = iniValue(QStringLiteral("MainForm/NormPos")).split(QLatin1Char(','));
    ASSERT_EQ(saved.size(), 4);
    EXPECT_LE(saved[2].toInt() - saved[0].toInt(), 10000);
}

TEST_F(FrameWindow, AnExceptionBeforeTheLoopEndsWithAnErrorAndOnlyTheDestructionSteps)
{
    // Open names the one path FailingStartPlatform throws for; the Font value is read back
    // afterwards.
    writeSettings("[Last]\nOpen=/fails/at/start\n[Font]\nSliderFont_Value=40\n");
    FailingStartPlatform platform;
    // A leftover file in the temporary folder; its removal later proves the destruction steps ran.
    const QString resource = platform.specialFolder(SpecialFolder::Temporary) + QStringLiteral("/~TEMP.FOT");
    ASSERT_TRUE(writeFile(resource, QByteArray("left over")));
    auto *app = static_cast<TyposcopeApplication *>(QCoreApplication::instance());
    // The failed start makes runTyposcope return 1 without running the loop.
    EXPECT_EQ(runTyposcope(*app, platform), 1);
    // The destruction handler ran, the close handler did not.
    EXPECT_FALSE(QFile::exists(resource));
    // The slider value is still stored, while an empty Settings/Open shows that the close steps,
    // which store it, did not run.
    EXPECT_EQ(iniValue(QStringLiteral("Font/SliderFont_Value")), QStringLiteral("40"));
    EXPECT_TRUE(iniValue(QStringLiteral("Settings/Open")).isEmpty());
    // Nested loops still run afterwards.
    QEventLoop loop;
    // A zero-time timer exits the new loop with 7; getting 7 back shows the loop ran its events
    // after the failed start.
    QTimer::singleShot(0, &loop, [&] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}

TEST_F(FrameWindow, AppExceptionOutsideALoopLeavesLaterLoopsRunning)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    QList<int> ended;
    // The recorder replaces the program's ending and keeps each exit code it is given.
    form.setProgramEnd([&](int code) { ended << code; });
    form.AppException();
    EXPECT_EQ(ended, QList<int>{1});
    EXPECT_TRUE(form.endingThroughException());

    TMainForm second(platform); // the program's own ending, with no loop running
    // With its real ending and no loop running, a loop started afterwards must still run the timer
    // and return 7.
    second.AppException();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}

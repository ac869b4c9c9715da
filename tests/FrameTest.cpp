/*
 * Tests the main form on its own, without start-up settings. They cover the controls, menus and
 * caption it is built with, what selecting a folder does to the list, caption and status panels,
 * and where hints are shown. Each test builds a TMainForm over a LinuxPlatform and drives it
 * through public calls, its actions and the shell tree's selection. Fixture folders come from the
 * test environment, holding empty files named for what the scan should count. The last test waits
 * for the tree's background listing to show that a late listing does not undo a selection.
 */
#include "app/MainForm.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/SamplesList.h"
#include "sources/ShellTree.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace typoscope;

namespace {

// Files are left empty; the tests check only counts and names, so no font data is needed.
QString folderWithFiles(const QStringList &names)
{
    const QString folder = test::TestEnvironment::makeFolder(QStringLiteral("frame"));
    for (const QString &name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    return folder;
}

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

TEST(FrameMainForm, StartsWithItsControlsMenusAndCaption)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("MainForm"));
    for (const char *name : {"shell", "fontbox", "Colorpanel", "fontboxcolors", "lbinfo", "StatusBar1"})
        EXPECT_NE(form.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    // Width 15 and height 39 are the fixed sizes the form is built with.
    EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("Colorpanel"))->width(), 15);
    EXPECT_EQ(form.lbinfo->height(), 39);

    QStringList menus;
    for (QAction *action : form.menuBar()->actions())
        menus << action->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("File"), QStringLiteral("Open"), QStringLiteral("Font"),
                                  QStringLiteral("Options"), QStringLiteral("Info")}));
    // actions()[1] is the "Open" menu and [2] is "Font", following the order checked just above.
    EXPECT_EQ(
        menuTexts(form.menuBar()->actions()[1]->menu()),
        (QStringList{QStringLiteral("Windows Fonts folder"), QStringLiteral("-"), QStringLiteral("Windows Sample"),
                     QStringLiteral("Properties"), QStringLiteral("-"), QStringLiteral("Character Map")}));
    EXPECT_EQ(menuTexts(form.menuBar()->actions()[2]->menu()), QStringList{QStringLiteral("Install font")});
    EXPECT_EQ(menuTexts(form.PopupMenu1),
              (QStringList{QStringLiteral("Install font"), QStringLiteral("Character Map"), QStringLiteral("-"),
                           QStringLiteral("Properties"), QStringLiteral("Windows Sample"), QStringLiteral("-"),
                           QStringLiteral("Font Names..")}));
    EXPECT_EQ(menuTexts(form.findChild<QMenu *>(QStringLiteral("PopupMenu2"))),
              (QStringList{QStringLiteral("Explore"), QStringLiteral("-"), QStringLiteral("Open"),
                           QStringLiteral("Properties")}));
    EXPECT_EQ(menuTexts(form.poptray),
              (QStringList{QStringLiteral("Exit"), QStringLiteral("-"), QStringLiteral("Restore")}));
    // The action's text ends in a period, unlike the menu entries with the same words.
    EXPECT_EQ(form.acInstallfont->text(), QStringLiteral("Install font."));
    // Nothing is selected at start, so these four actions start disabled.
    for (QAction *action : {form.acInstallfont, form.acCharmap, form.acProperties, form.acWinsample})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
}

TEST(FrameFolderScan, SelectingAFolderFillsTheListCaptionAndStatus)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    // Seven empty files with mixed extensions and case; five count, and the caption, status panel
    // and list all agree on that.
    const QString folder = folderWithFiles(
        {QStringLiteral("one.ttf"), QStringLiteral("two.OTF"), QStringLiteral("three.ttc"), QStringLiteral("four.pfm"),
         QStringLiteral("five.Ttf"), QStringLiteral("readme.txt"), QStringLiteral("six.pfb")});
    ASSERT_TRUE(form.selectFolder(folder));
    EXPECT_EQ(form.CurrentFolder(), folder);
    EXPECT_EQ(form.windowTitle(),
              folder + QStringLiteral("   5 True Type font file(s) found   FREEWARE Font Manager by Korvanta"));
    EXPECT_EQ(form.statusPanelText(0), folder + QStringLiteral("   5 file(s)"));
    EXPECT_EQ(form.fontbox->count(), 5);
    EXPECT_FALSE(form.fontbox->emptyListNoticeShown());

    // Selecting an empty folder replaces the entries and shows the notice.
    const QString empty = folderWithFiles({QStringLiteral("notes.txt")});
    // Selecting another folder replaces the entries rather than adding to them.
    ASSERT_TRUE(form.selectFolder(empty));
    EXPECT_EQ(form.statusPanelText(0), empty + QStringLiteral("   0 file(s)"));
    EXPECT_EQ(form.fontbox->count(), 0);
    EXPECT_TRUE(form.fontbox->emptyListNoticeShown());
}

TEST(FrameFolderScan, AFolderDeletedUnderUsGivesTheZeroTexts)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    const QString folder = folderWithFiles({QStringLiteral("a.ttf")});
    ASSERT_TRUE(form.selectFolder(folder));
    ASSERT_EQ(form.fontbox->count(), 1);
    QFile::remove(folder + QStringLiteral("/a.ttf"));
    // Reselecting the parent and then the vanished folder's node rescans it.
    const QModelIndex node = form.shell->currentIndex();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Moving to the parent and back makes the tree report a new selection, which rescans the now
    // missing folder.
    form.shell->setCurrentIndex(node.parent());
    form.shell->setCurrentIndex(node);
    // A vanished folder gives no entries, and panel 0 shows the folder with a count of 0.
    EXPECT_EQ(form.fontbox->count(), 0);
    EXPECT_EQ(form.statusPanelText(0), folder + QStringLiteral("   0 file(s)"));
}

TEST(FrameFolderScan, WindowsFontsFolderCommandSelectsTheFontsFolderAndDisablesItself)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    const QString other = folderWithFiles({});
    ASSERT_TRUE(form.selectFolder(other));
    // The enabled state is checked only after updateActions, which the test calls after each
    // change of folder.
    form.updateActions();
    ASSERT_TRUE(form.acWindowsfonts->isEnabled());
    form.acWindowsfonts->trigger();
    EXPECT_EQ(form.CurrentFolder(), test::TestEnvironment::instance().fontsFolder);
    form.updateActions();
    // With the fonts folder current the command would change nothing, so it is disabled.
    EXPECT_FALSE(form.acWindowsfonts->isEnabled());
}

TEST(FrameHints, HintsGoToTheSecondStatusPanelAndTreeClickShowsTheDragHint)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    // A status tip event carrying the shell's own tip, sent to the form.
    QStatusTipEvent tip(form.shell->statusTip());
    QApplication::sendEvent(&form, &tip);
    EXPECT_EQ(form.statusPanelText(1),
              QStringLiteral("Browse folders with font files. You can store thousands of fonts in single folder."));
    // Emitting the tree's clicked signal puts the drag hint in lbinfo; the doubled "&&" is part of
    // the expected text.
    emit form.shell->clicked(form.shell->currentIndex());
    EXPECT_EQ(form.lbinfo->toPlainText(),
              QStringLiteral("Copy font files by drag && drop from Samples view to shell folder tree. Use CTRL or "
                             "SHIFT keys for multi - selection."));
}

TEST(FrameFolderScan, ASelectedFolderSurvivesTheTreesBackgroundListing)
{
    // The tree lists folders in the background; a listing of the parent taken
    // before the folder existed must not take the selection or the entries away.
    LinuxPlatform platform;
    TMainForm form(platform);
    // Records each folder path the tree's model finishes listing.
    QSignalSpy loaded(qobject_cast<QFileSystemModel *>(form.shell->model()), &QFileSystemModel::directoryLoaded);
    form.selectFolder(test::TestEnvironment::instance().fontsFolder);
    // Created after the form and tree exist, so a listing of its parent may have been taken before
    // it existed.
    const QString folder = folderWithFiles({QStringLiteral("kept.ttf")});
    ASSERT_TRUE(form.selectFolder(folder));
    // Until the tree has listed the folder's parent, the race has not been run.
    const QString parent = QFileInfo(folder).path();
    const auto parentListed = [&] {
        return std::any_of(loaded.begin(), loaded.end(),
                           [&](const QList<QVariant> &arguments) { return arguments.at(0).toString() == parent; });
    };
    // Waits up to 10 seconds for a listing of the parent.
    ASSERT_TRUE(QTest::qWaitFor(parentListed, 10000)) << "the tree never listed " << parent.toStdString();
    // Delivers posted events so any late listing has been handled before the checks.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.CurrentFolder(), folder);
    EXPECT_EQ(form.fontbox->count(), 1);
    EXPECT_EQ(form.statusPanelText(0), folder + QStringLiteral("   1 file(s)"));
}

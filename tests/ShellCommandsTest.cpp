// The folder tree's commands: its popup menu, its look, label edits that
// rename nothing, and Explore / Properties through the desktop's file
// manager on the tests' private session bus, with our own properties dialog
// where no file manager answers.

#include "app/MainForm.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/PropertiesDialog.h"
#include "sources/ShellTree.h"
#include "support/SessionBus.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// The bus name the file manager owns; FileManagerOnBus claims it for one test and releases it in
// its destructor, so the other tests find no owner and Properties falls back to the application's
// own dialog.
const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

// A stand-in for the desktop's file manager: records what it is asked.
class StandInFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Each call over the bus is appended in the order it arrives, as the method's name and its URI
    // list; the tests wait on the count and then read entries by index. The second argument of
    // each slot is ignored.
    QList<QPair<QString, QStringList>> calls;

public slots:
    // Q_SCRIPTABLE, together with ExportScriptableSlots when the object is registered, is what
    // lets these slots be called over the bus.
    Q_SCRIPTABLE void ShowFolders(const QStringList &uris, const QString &)
    {
        calls.append({QStringLiteral("ShowFolders"), uris});
    }
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &)
    {
        calls.append({QStringLiteral("ShowItems"), uris});
    }
    Q_SCRIPTABLE void ShowItemProperties(const QStringList &uris, const QString &)
    {
        calls.append({QStringLiteral("ShowItemProperties"), uris});
    }
};

// The stand-in on a connection of its own, registered for one test.
class FileManagerOnBus {
public:
    FileManagerOnBus() : m_bus(QDBusConnection::connectToBus(privateSessionBusAddress(), QStringLiteral("stand-in")))
    {
        // The object is exported before the name is claimed, so any caller that already sees the
        // name finds the object at this path.
        m_bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &standIn,
                             QDBusConnection::ExportScriptableSlots);
        // registerService fails, leaving registered false, when the name already has an owner; the
        // test asserts on the flag instead of the constructor failing.
        registered = m_bus.registerService(kFileManager);
    }
    // Teardown runs in reverse order: first the name, then the object, then the connection. That
    // way the next test starts with no file manager on the bus.
    ~FileManagerOnBus()
    {
        m_bus.unregisterService(kFileManager);
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
    }
    StandInFileManager standIn;
    bool registered = false;

private:
    QDBusConnection m_bus;
};

// Only visible dialogs are counted, so dialogs closed by earlier tests are ignored and the tests
// can compare against a count taken beforehand.
QList<PropertiesDialog *> openPropertiesDialogs()
{
    QList<PropertiesDialog *> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<PropertiesDialog *>(widget); dialog && dialog->isVisible())
            dialogs.append(dialog);
    }
    return dialogs;
}

// Returns the value of the first row whose caption matches exactly. The "<missing>" sentinel lets
// a test check that a row exists with a single EXPECT_NE.
QString row(const PropertiesDialog &dialog, const QString &caption)
{
    for (const auto &[c, value] : dialog.rows()) {
        if (c == caption)
            return value;
    }
    return QStringLiteral("<missing>");
}

} // namespace

TEST(ShellCommands, TheTreesLookHintMenuAndInertActions)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    EXPECT_EQ(form.shell->palette().color(QPalette::Base), QColor(212, 234, 247));
    EXPECT_EQ(form.shell->indentation(), 19);
    EXPECT_EQ(form.shell->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form.shell->statusTip(),
              QStringLiteral("Browse folders with font files. You can store thousands of fonts in single folder."));
    QMenu *menu = form.findChild<QMenu *>(QStringLiteral("PopupMenu2"));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->defaultAction(), nullptr);
    EXPECT_EQ(menu->defaultAction()->text(), QStringLiteral("Explore")); // drawn bold
    EXPECT_EQ(menu->actions().first(), menu->defaultAction());
    QMenu *open = nullptr;
    // Every QMenu in the form is scanned, and the last one titled "Open" is kept.
    for (QMenu *m : form.findChildren<QMenu *>()) {
        if (m->title() == QStringLiteral("Open"))
            open = m;
    }
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->actions().first(), form.acWindowsfonts);
    EXPECT_EQ(form.acWindowsfonts->text(), QStringLiteral("Windows Fonts folder"));
    // These two actions carry status hints but are attached to no menu.
    const QPair<const char *, const char *> inert[] = {{"acAdd", "Add selected folder from shell tree to Favorites"},
                                                       {"acRemove", "Remove currently active folder from Favorites"}};
    for (const auto &[name, hint] : inert) {
        auto *action = form.findChild<QAction *>(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->statusTip(), QString::fromUtf8(hint));
        // associatedObjects lists the widgets an action was added to. At most one such widget
        // means the action appears in no menu besides it.
        EXPECT_TRUE(action->associatedObjects().size() <= 1) << name << " is in no menu";
    }
}

TEST(ShellCommands, ARightClickOpensPopupMenu2AtTheCursorOnTheFolderUnderIt)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    form.resize(800, 600);
    form.show();
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("right-click"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("child")));
    ASSERT_TRUE(form.selectFolder(folder));
    // Lets the tree list the path before its node is looked up and measured.
    QApplication::processEvents();
    const QModelIndex node = form.selectedFolderNode();
    // The node is scrolled into view first. An off-screen node would give a rectangle outside the
    // viewport, and the event would land on some other row.
    form.shell->scrollTo(node);
    const QPoint at = form.shell->visualRect(node).center();
    // The event goes to the viewport with both its local and global positions, and the menu is
    // expected to appear at the global one.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.shell->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form.shell->viewport(), &event);
    QMenu *menu = form.findChild<QMenu *>(QStringLiteral("PopupMenu2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    // The Manhattan distance may be at most 2 pixels, which allows for rounding by the window
    // system.
    EXPECT_LE((menu->pos() - form.shell->viewport()->mapToGlobal(at)).manhattanLength(), 2);
    int visibleMenus = 0;
    // Counting every visible top-level QMenu catches a second menu opened alongside PopupMenu2.
    for (QWidget *widget : QApplication::topLevelWidgets())
        visibleMenus += qobject_cast<QMenu *>(widget) && widget->isVisible() ? 1 : 0;
    EXPECT_EQ(visibleMenus, 1) << "never another context menu";
    // A right click on the node must leave the current folder as it was.
    EXPECT_EQ(form.CurrentFolder(), folder);
    menu->close();
}

TEST(ShellCommands, ALabelEditIsPossibleButRenamesNothing)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    form.resize(800, 600);
    form.show();
    const QString parent = TestEnvironment::makeFolder(QStringLiteral("label-edit"));
    ASSERT_TRUE(QDir(parent).mkdir(QStringLiteral("Keep Me")));
    const QString folder = parent + QStringLiteral("/Keep Me");
    ASSERT_TRUE(form.selectFolder(folder));
    QApplication::processEvents();
    form.shell->setFocus();
    const QModelIndex node = form.selectedFolderNode();
    // F2 starts an edit on the current index, so the node is made current first.
    form.shell->setCurrentIndex(node);

    QTest::keyClick(form.shell, Qt::Key_F2);
    // Item editors are created as children of the viewport, so the editor is looked up there.
    auto *editor = form.shell->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr) << "F2 edits the label";
    // Selecting all first makes the typed text replace the label instead of being inserted into
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();

    // After the edit is committed, the folder is still on disk under its old name, no "Renamed"
    // folder exists, and the model still shows the old label.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/Renamed")));
    EXPECT_EQ(form.shell->model()->data(form.selectedFolderNode()).toString(), QStringLiteral("Keep Me"));
    EXPECT_EQ(form.CurrentFolder(), folder);
    // A slow second click on the selected folder edits too; Escape leaves it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first editor is deleted later, not at once; flushing deferred deletes makes sure
    // findChild cannot return it.
    ASSERT_EQ(form.shell->viewport()->findChild<QLineEdit *>(), nullptr) << "the first edit has ended";
    // Waiting past the double-click interval, plus a 100 ms margin, makes the next click count as
    // a new single click.
    QTest::qWait(QApplication::doubleClickInterval() + 100); // a click right after an edit only ends it
    form.shell->scrollTo(form.selectedFolderNode());
    const QPoint at = form.shell->visualRect(form.selectedFolderNode()).center();
    QTest::mouseClick(form.shell->viewport(), Qt::LeftButton, {}, at);
    // An edit started by a click on the selected item begins only after a delay, so the check
    // polls for up to 3 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.shell->viewport()->findChild<QLineEdit *>() != nullptr; }, 3000));
    // Escape ends the second edit without committing it.
    if (auto *second = form.shell->viewport()->findChild<QLineEdit *>())
        QTest::keyClick(second, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // Assumes the tree's model is a QFileSystemModel.
    auto *model = static_cast<QFileSystemModel *>(form.shell->model());
    // A read-only model refuses setData and offers no drop flag. This is why the label edits above
    // leave the disk untouched.
    EXPECT_TRUE(model->isReadOnly());
    EXPECT_FALSE(model->setData(node, QStringLiteral("Renamed")));
    // Without ItemIsDropEnabled, nothing can be dragged onto the folder node.
    EXPECT_FALSE(model->flags(node) & Qt::ItemIsDropEnabled);
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/Renamed")));
}

// Explore and Properties reach the file manager with the folder's exact path,
// whatever letters it holds; nothing passes through a shell.
TEST(ShellCommands, ExploreAndPropertiesAskTheFileManagerWithTheExactPath)
{
    // There is no private bus to register on, so the test is skipped.
    if (privateSessionBusAddress().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    FileManagerOnBus fileManager;
    ASSERT_TRUE(fileManager.registered);
    LinuxPlatform platform;
    TMainForm form(platform);
    const QString parent = TestEnvironment::makeFolder(QStringLiteral("explore"));
    // The name holds spaces, both kinds of quote, $HOME, a semicolon, a newline, characters
    // outside ASCII and URL delimiters. Any quoting step, shell expansion or unescaped URL would
    // change it.
    const QString name = QStringLiteral("a b 'single' \"double\" $HOME;x\nline \u00FC\u00DF \u5B57 #%?");
    ASSERT_TRUE(QDir(parent).mkdir(name));
    const QString folder = parent + QLatin1Char('/') + name;
    ASSERT_TRUE(form.selectFolder(folder));
    ASSERT_EQ(form.CurrentFolder(), folder);

    // A baseline count, so dialogs left open elsewhere do not affect the final comparison.
    const qsizetype dialogsBefore = openPropertiesDialogs().size();
    form.shell->Explore1Click();
    form.shell->Properties2Click();
    // The bus calls arrive through the event loop, so the test waits up to 10 s for both to be
    // recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileManager.standIn.calls.size() == 2; }, 10000));
    EXPECT_EQ(fileManager.standIn.calls[0].first, QStringLiteral("ShowFolders"));
    EXPECT_EQ(fileManager.standIn.calls[1].first, QStringLiteral("ShowItemProperties"));
    for (const auto &[method, uris] : fileManager.standIn.calls) {
        ASSERT_EQ(uris.size(), 1) << method.toStdString();
        EXPECT_EQ(uris[0], fileUri(folder));
        // A raw newline in the URI would mean the path was not percent-encoded.
        EXPECT_FALSE(uris[0].contains(QLatin1Char('\n')));
        // The URI must decode back to exactly the same path.
        EXPECT_EQ(QUrl(uris[0]).toLocalFile(), folder) << uris[0].toStdString();
    }
    QApplication::processEvents();
    // The file manager took the request, so no fallback dialog may have opened.
    EXPECT_EQ(openPropertiesDialogs().size(), dialogsBefore) << "the file manager answered";
}

TEST(ShellCommands, WithoutAFileManagerPropertiesShowsOurOwnDialog)
{
    LinuxPlatform platform;
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("properties"));
    // Two empty files, plus the font copied next, give the three entries expected under
    // "Contains:".
    for (const char *file : {"one.txt", "two.txt"})
        QFile(folder + QLatin1Char('/') + QLatin1String(file)).open(QIODevice::WriteOnly);
    const QString font = folder + QStringLiteral("/DejaVuSans.ttf");
    ASSERT_TRUE(QFile::copy(debianFont(QStringLiteral("DejaVuSans.ttf")), font));

    // This test registers no file manager, so the request ends in PropertiesDialog.
    platform.shellExecute(ShellVerb::Properties, folder, {});
    ASSERT_TRUE(QTest::qWaitFor([] { return openPropertiesDialogs().size() == 1; }, 10000));
    PropertiesDialog *dialog = openPropertiesDialogs().first();
    // For a folder such as /x/y/properties, Name is "properties" and Folder is "/x/y".
    EXPECT_EQ(row(*dialog, QStringLiteral("Name:")), folder.section(QLatin1Char('/'), -1));
    EXPECT_EQ(row(*dialog, QStringLiteral("Folder:")), folder.section(QLatin1Char('/'), 0, -2));
    EXPECT_EQ(row(*dialog, QStringLiteral("Contains:")), QStringLiteral("3 entries"));
    EXPECT_EQ(row(*dialog, QStringLiteral("Type:")), QStringLiteral("Folder"));
    // The first three permission letters are the owner's, and the test created the folder itself.
    EXPECT_EQ(row(*dialog, QStringLiteral("Permissions:")).left(3), QStringLiteral("rwx"));
    EXPECT_NE(row(*dialog, QStringLiteral("Owner:")), QStringLiteral("<missing>"));
    EXPECT_NE(row(*dialog, QStringLiteral("Modified:")), QStringLiteral("<missing>"));
    // The dialog is closed and events are processed, so the next wait for exactly one visible
    // dialog sees only the new one.
    dialog->close();
    QApplication::processEvents();

    platform.shellExecute(ShellVerb::Properties, font, {});
    ASSERT_TRUE(QTest::qWaitFor([] { return openPropertiesDialogs().size() == 1; }, 10000));
    dialog = openPropertiesDialogs().first();
    // The size is shown as a plain byte count, equal to the file's size on disk.
    EXPECT_EQ(row(*dialog, QStringLiteral("Size:")), QStringLiteral("%1 bytes").arg(QFileInfo(font).size()));
    EXPECT_EQ(row(*dialog, QStringLiteral("Type:")), QStringLiteral("Font file"));
    EXPECT_EQ(row(*dialog, QStringLiteral("Full name:")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(row(*dialog, QStringLiteral("Family:")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(row(*dialog, QStringLiteral("Style:")), QStringLiteral("Book"));
    EXPECT_TRUE(row(*dialog, QStringLiteral("Version:")).startsWith(QStringLiteral("Version")));
    EXPECT_EQ(row(*dialog, QStringLiteral("Font type:")), QStringLiteral("TrueType"));
    dialog->close();
    QApplication::processEvents();
}

#include "ShellCommandsTest.moc"

TEST(ShellCommands, TheSelectedFolderIsScrolledIntoViewOnceTheTreeHasListedIt)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    form.resize(800, 400);
    form.show();
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("scrolled")) + QStringLiteral("/deep/er/still");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(form.selectFolder(folder));
    // The tree lists folders asynchronously, so the test polls until the node has a non-empty
    // rectangle whose centre lies inside the viewport.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QRect rect = form.shell->visualRect(form.selectedFolderNode());
            return !rect.isEmpty() && form.shell->viewport()->rect().contains(rect.center());
        },
        5000));
}

TEST(ShellCommands, TheSelectedFolderStaysInViewWhileItsSiblingsAreListed)
{
    LinuxPlatform platform;
    TMainForm form(platform);
    form.resize(800, 400);
    form.show();
    // Listed later than the path to it, many siblings sort before it and push it down.
    const QString parent = TestEnvironment::makeFolder(QStringLiteral("many-siblings"));
    // Folder names are zero-padded to three digits, so i = 7 gives "a007". All 300 sort before
    // "m-target".
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(QDir(parent).mkdir(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'))));
    // Gives a000 a child, so it can be expanded later in the test.
    ASSERT_TRUE(QDir(parent).mkdir(QStringLiteral("a000/inner")));
    const QString folder = parent + QStringLiteral("/m-target");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(form.selectFolder(folder));
    // A fixed wait lets the siblings arrive after the path has been listed.
    QTest::qWait(1500);
    const QRect rect = form.shell->visualRect(form.selectedFolderNode());
    // The node's whole rectangle must lie inside the viewport, not just its centre.
    EXPECT_TRUE(form.shell->viewport()->rect().contains(rect))
        << rect.y() << " of " << form.shell->viewport()->height();

    // Once the user scrolls away and opens another folder, the tree stays put.
    form.shell->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    // The index at the top left after scrolling up; it must still be there after another folder is
    // expanded.
    const QModelIndex first = form.shell->indexAt(QPoint(5, 5));
    const QModelIndex other =
        static_cast<QFileSystemModel *>(form.shell->model())->index(parent + QStringLiteral("/a000"));
    // Expanding a different folder must not scroll the tree back to the selected one.
    form.shell->expand(other);
    QTest::qWait(500);
    EXPECT_EQ(form.shell->indexAt(QPoint(5, 5)), first);
}

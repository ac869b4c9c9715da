// Copying font files by dragging the samples list's selection onto the tree,
// through the real widgets with the drop sent as a drop event.
#include "app/Tray.h"
#include "operations/FontCopy.h"
#include "operations/SampleDrag.h"
#include "platform/linux/NoReplaceCopy.h"
#include "samples/FontEntryModel.h"
#include "samples/SamplesList.h"
#include "sources/ShellTree.h"
#include "support/MainFormHarness.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace typoscope;
using namespace typoscope::test;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Gives the marker "<missing>" when the file cannot be opened, so a comparison shows absence
    // plainly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The real platform; each copy is recorded and may run a step of the test first.
class RecordingPlatform : public LinuxPlatform {
public:
    // Called before each copy with the 1-based number of the call; returning false records the
    // target without copying, and the copy is still reported as done.
    std::function<bool(int call, const QString &from, const QString &to)> onCopy;
    QStringList targets;
    bool copyFile(const QString &from, const QString &to, bool failIfExists) override
    {
        // Every target is recorded first, including those never copied.
        targets << to;
        // After the append, targets.size() equals the call number, starting at 1.
        if (onCopy && !onCopy(static_cast<int>(targets.size()), from, to))
            return true; // recorded only
        return LinuxPlatform::copyFile(from, to, failIfExists);
    }
};

struct CopyFixture {
    // Members start in declaration order, so the platform exists before the harness takes it in a
    // unique_ptr, and form refers to the harness's form once the harness exists; the raw pointer
    // stays usable to set onCopy.
    RecordingPlatform *platform = new RecordingPlatform;
    MainFormHarness harness{std::unique_ptr<LinuxPlatform>(platform)};
    TMainForm &form = *harness.form;
    QString source = TestEnvironment::makeFolder(QStringLiteral("copy-from"));
    QString target = TestEnvironment::makeFolder(QStringLiteral("copy-to"));

    // Four .ttf or .otf files and one .ttc by default; each file holds "font " plus its name, so
    // copies can be told apart.
    CopyFixture(const QStringList &names = {QStringLiteral("a.ttf"), QStringLiteral("b.ttf"), QStringLiteral("c.otf"),
                                            QStringLiteral("d.ttf"), QStringLiteral("e.ttc")})
    {
        for (const QString &name : names)
            writeFile(source + QLatin1Char('/') + name, "font " + name.toUtf8());
        harness.openFolder(source);
    }

    // The file name of a row: the list stands in the folder's enumeration order.
    QString nameAt(int row) const { return form.fontbox->entries().entry(row).section(QLatin1Char('/'), -1); }
    // The full source path of a row.
    QString sourceOf(int row) const { return form.fontbox->entries().entry(row); }
    // Where the row's file lands in the target folder.
    QString targetOf(int row) const { return target + QLatin1Char('/') + nameAt(row); }

    // The tree's model is cast to QFileSystemModel so folders can be looked up by path.
    QFileSystemModel &model() const { return *static_cast<QFileSystemModel *>(form.shell->model()); }

    // A user's click on an entry, then the selection to drag.
    void clickThenSelect(int clicked, const QList<int> &rows)
    {
        // The click puts the caret on the clicked row, which the put-back checks later expect; the
        // selection is then rebuilt to exactly the given rows.
        QTest::mouseClick(form.fontbox->viewport(), Qt::LeftButton, {}, harness.rowRect(clicked).center());
        form.fontbox->clearSelection();
        for (int row : rows)
            form.fontbox->selectionModel()->select(form.fontbox->model()->index(row, 0), QItemSelectionModel::Select);
    }

    QPoint pointOf(const QString &folder)
    {
        // Scrolling the node into view makes its rectangle lie on screen before its centre is
        // taken.
        const QModelIndex node = model().index(folder);
        form.shell->scrollTo(node);
        return form.shell->visualRect(node).center();
    }

    // Drops data at a point of the tree; returns whether the tree took it.
    bool dropAt(const QPoint &at, QMimeData *data = nullptr)
    {
        // With no data given the samples list's own drag data is built; the unique_ptr frees
        // either kind.
        std::unique_ptr<QMimeData> owned(data ? data : form.sampleDrag()->makeMimeData());
        // As a drag arrives: the drop goes to the widget that took the enter.
        QDragEnterEvent enter(at, Qt::CopyAction, owned.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.shell->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, owned.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.shell->viewport(), &drop);
        QApplication::processEvents(); // the copy runs once the drag has ended
        // Whether the tree accepted the drop.
        return drop.isAccepted();
    }
};

} // namespace

TEST(CopyDrop, ThreeSelectedEntriesAreCopiedWithTheirCountAndTheListAndTreeArePutBack)
{
    CopyFixture f;
    // The target already holds a file named like entry 1.
    writeFile(f.targetOf(1), "keep");
    const QStringList names{f.nameAt(0), f.nameAt(1), f.nameAt(2), f.nameAt(3)};
    f.clickThenSelect(2, {0, 1, 3});
    // One snapshot of the progress dialog per copy call, taken before that file is copied.
    struct Seen {
        QString caption, status;
        int maximum, value;
        bool visible;
    };
    QList<Seen> seen;
    f.platform->onCopy = [&](int, const QString &, const QString &) {
        const QProgressDialog &d = *f.form.managedlg;
        seen.push_back({d.windowTitle(), d.labelText(), d.maximum(), d.value(), d.isVisible()});
        return true;
    };
    const QString info = f.form.lbinfo->toPlainText();
    EXPECT_TRUE(f.dropAt(f.pointOf(f.target)));

    ASSERT_EQ(seen.size(), 3);
    for (const Seen &s : seen) {
        // The title carries the selection count, 3, and the maximum equals it; the dialog is shown
        // during every copy.
        EXPECT_EQ(s.caption, QStringLiteral("Copy font files: 3  fonts selected"));
        EXPECT_EQ(s.maximum, 3);
        EXPECT_TRUE(s.visible);
    }
    // The status line names the file before, the bar stands at its index.
    EXPECT_EQ(seen[2].status, names[1]);
    EXPECT_EQ(seen[2].value, 1);
    // After the last copy the bar rests at 2, the index of the third file, not at the maximum 3.
    EXPECT_EQ(f.form.managedlg->value(), 2);
    const QString to = f.target + QLatin1Char('/');
    // All three targets are tried in list order, including names[1], which already exists.
    EXPECT_EQ(f.platform->targets, (QStringList{to + names[0], to + names[1], to + names[3]}));
    EXPECT_EQ(readAll(to + names[0]), "font " + names[0].toUtf8());
    // The existing file keeps its content.
    EXPECT_EQ(readAll(to + names[1]), "keep");
    EXPECT_EQ(readAll(to + names[3]), "font " + names[3].toUtf8());
    // The unselected entry is not copied.
    EXPECT_FALSE(QFile::exists(to + names[2]));
    EXPECT_EQ(QDir(f.target).entryList(QDir::Files | QDir::Hidden).size(), 3); // no temporaries left

    // Put back: the clicked folder and caret, dialog closed, list drawing again,
    // and the existing file skipped without a word.
    EXPECT_EQ(f.form.CurrentFolder(), f.source);
    // The caret is back on the clicked row 2.
    EXPECT_EQ(f.form.fontbox->caretIndex(), 2);
    EXPECT_FALSE(f.form.managedlg->isVisible());
    EXPECT_TRUE(f.form.fontbox->updatesEnabled());
    // The skipped existing file added nothing to the info panel.
    EXPECT_EQ(f.form.lbinfo->toPlainText(), info);
}

TEST(CopyDrop, DroppingOnTheShownFolderCopiesNothingAndLeavesTheSelection)
{
    CopyFixture f;
    f.clickThenSelect(0, {0, 1});
    QSignalSpy rescans(f.form.shell, &ShellTree::folderChanged);
    const QString info = f.form.lbinfo->toPlainText();
    const QStringList before = QDir(f.source).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(f.dropAt(f.pointOf(f.source)));
    // Both files are still attempted, each onto itself.
    EXPECT_EQ(f.platform->targets.size(), 2);
    // The listing and contents stay as they were and no folderChanged comes, so the list is not
    // rescanned.
    EXPECT_EQ(QDir(f.source).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_EQ(readAll(f.sourceOf(0)), "font " + f.nameAt(0).toUtf8());
    EXPECT_EQ(rescans.count(), 0);
    EXPECT_EQ(f.form.lbinfo->toPlainText(), info);
    EXPECT_EQ(f.form.CurrentFolder(), f.source);
}

TEST(CopyDrop, DroppingOnTheRootJoinsWithOneSeparator)
{
    CopyFixture f;
    f.clickThenSelect(0, {0});
    // Recorded, never written into the real root.
    f.platform->onCopy = [](int, const QString &, const QString &) { return false; };
    EXPECT_TRUE(f.dropAt(f.pointOf(QStringLiteral("/"))));
    // The root joined with the name gives "/name", never "//name".
    EXPECT_EQ(f.platform->targets, QStringList{QLatin1Char('/') + f.nameAt(0)});
    EXPECT_EQ(f.form.CurrentFolder(), f.source);
}

TEST(CopyDrop, CancelDuringFileKLeavesFilesOneToKPlusOne)
{
    CopyFixture f;
    f.clickThenSelect(0, {0, 1, 2, 3, 4});
    f.platform->onCopy = [&](int call, const QString &, const QString &) {
        if (call == 2) {
            // The click arrives while file 2 copies; it is seen in the event pass after it.
            auto *cancel = f.form.managedlg->findChild<QPushButton *>();
            // A queued invocation puts the click on the event queue instead of running it inside
            // the copy call, so the third file still copies and the fourth does not.
            QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
        }
        return true;
    };
    // Sorted because QDir lists names sorted by default.
    QStringList firstThree{f.nameAt(0), f.nameAt(1), f.nameAt(2)};
    firstThree.sort();
    f.dropAt(f.pointOf(f.target));
    EXPECT_EQ(QDir(f.target).entryList(QDir::Files | QDir::Hidden), firstThree);
    EXPECT_FALSE(f.form.managedlg->isVisible());
    EXPECT_EQ(f.form.CurrentFolder(), f.source);
}

TEST(CopyDrop, AType1EntryBringsItsOutlineFoundInAnyLetterCase)
{
    CopyFixture f(
        {QStringLiteral("t1.pfm"), QStringLiteral("T1.PFB"), QStringLiteral("u1.pfm"), QStringLiteral("u1.pfb")});
    // u1.pfb already exists in the target, so it is kept while u1.pfm still copies.
    writeFile(f.target + QStringLiteral("/u1.pfb"), "keep");
    // Only the .pfm files show as entries, so four files give two rows.
    ASSERT_EQ(f.form.fontbox->count(), 2);
    f.clickThenSelect(0, {0, 1});
    f.dropAt(f.pointOf(f.target));
    EXPECT_EQ(readAll(f.target + QStringLiteral("/t1.pfm")), "font t1.pfm");
    // The outline named in capitals is found and copied under its own name.
    EXPECT_EQ(readAll(f.target + QStringLiteral("/T1.PFB")), "font T1.PFB");
    EXPECT_EQ(readAll(f.target + QStringLiteral("/u1.pfm")), "font u1.pfm");
    EXPECT_EQ(readAll(f.target + QStringLiteral("/u1.pfb")), "keep");
}

TEST(CopyDrop, ADropWithNoFolderUnderThePointerOnlyPutsBack)
{
    CopyFixture f;
    f.clickThenSelect(1, {0, 1});
    // Collapsing the tree leaves the bottom of the viewport without a node.
    f.form.shell->collapseAll();
    const QRect area = f.form.shell->viewport()->rect();
    const QPoint empty(area.center().x(), area.bottom() - 2);
    ASSERT_FALSE(f.form.shell->indexAt(empty).isValid());
    // The drop is still taken; nothing is copied, and folder, caret and dialog come back as
    // before.
    EXPECT_TRUE(f.dropAt(empty));
    EXPECT_TRUE(f.platform->targets.isEmpty());
    EXPECT_EQ(f.form.CurrentFolder(), f.source);
    EXPECT_EQ(f.form.fontbox->caretIndex(), 1);
    EXPECT_FALSE(f.form.managedlg->isVisible());
}

TEST(CopyDrop, FailuresAreListedInTheInfoPanelAfterTheCopy)
{
    CopyFixture f;
    f.clickThenSelect(0, {0, 1});
    const QString gone = f.sourceOf(0), kept = f.targetOf(1), keptName = f.nameAt(1);
    // Removing the first source makes its copy fail; the panel then names the target folder and
    // the failed path with the system error text after three spaces, while the second file still
    // copies.
    QFile::remove(gone);
    f.dropAt(f.pointOf(f.target));
    EXPECT_EQ(f.form.lbinfo->toPlainText(), QStringLiteral("Not copied to ") + f.target + QStringLiteral(":\n") + gone +
                                                QStringLiteral("   No such file or directory"));
    EXPECT_EQ(readAll(kept), "font " + keptName.toUtf8());
}

TEST(CopyDrop, WhatArrivesDuringTheCopyTouchesNothingFreedAndASecondDropIsRefused)
{
    CopyFixture f;
    const QString other = TestEnvironment::makeFolder(QStringLiteral("copy-other"));
    writeFile(other + QStringLiteral("/z.ttf"), "z");
    f.clickThenSelect(0, {0, 1, 2});
    const QPoint otherPoint = f.pointOf(other);
    bool secondTaken = true;
    // During the first copy a second drop is tried and refused; during the second the folder
    // changes to "other". The three files still reach the target, nothing lands in "other", and
    // the form returns to the source folder.
    f.platform->onCopy = [&](int call, const QString &, const QString &) {
        if (call == 1)
            secondTaken = f.dropAt(otherPoint);
        if (call == 2)
            f.form.selectFolder(other); // the user changes the folder meanwhile
        return true;
    };
    f.dropAt(f.pointOf(f.target));
    EXPECT_FALSE(secondTaken);
    EXPECT_EQ(QDir(f.target).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QDir(other).entryList(QDir::Files), QStringList{QStringLiteral("z.ttf")});
    EXPECT_EQ(f.form.CurrentFolder(), f.source);

    // Closing the window during a copy stops it after the current file.
    const QString third = TestEnvironment::makeFolder(QStringLiteral("copy-third"));
    // Back to the source folder, opened again so the list holds its entries for the second part.
    f.form.selectFolder(f.source);
    f.harness.openFolder(f.source);
    f.clickThenSelect(0, {0, 1, 2, 3});
    // Cleared so the call numbers start again at 1.
    f.platform->targets.clear();
    QString folderAtClose;
    f.platform->onCopy = [&](int call, const QString &, const QString &) {
        if (call == 2) {
            // The close comes inside the second copy; the folder read right after must be the
            // user's.
            f.form.close();
            folderAtClose = f.form.CurrentFolder();
        }
        return true;
    };
    f.dropAt(f.pointOf(third));
    // The folder the close stored as the last one is the user's, not the target.
    EXPECT_EQ(folderAtClose, f.source);
    // Copying stops after the file in progress: two of four arrive.
    EXPECT_EQ(QDir(third).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(f.form.managedlg->isVisible());
    EXPECT_FALSE(f.form.isVisible());
}

TEST(CopyDrop, TheTreeTakesOnlyTheSamplesListsOwnDrags)
{
    CopyFixture f;
    f.clickThenSelect(0, {0});
    const QPoint at = f.pointOf(f.target);
    // First a foreign drag with only a URL list, then one also carrying the samples format with a
    // token not taken from the list's own drag; the tree refuses both at enter and at drop.
    for (const QByteArray &token : {QByteArray(), QByteArray("0123456789abcdef")}) {
        auto *foreign = new QMimeData;
        foreign->setData(QStringLiteral("text/uri-list"), "file://" + f.source.toUtf8() + "/a.ttf\r\n");
        if (!token.isEmpty())
            foreign->setData(QString::fromLatin1(kSamplesDragFormat), token);
        std::unique_ptr<QMimeData> owned(foreign);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, foreign, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.form.shell->viewport(), &enter);
        EXPECT_FALSE(enter.isAccepted());
        // release hands the data to dropAt, which frees it.
        EXPECT_FALSE(f.dropAt(at, owned.release()));
    }
    EXPECT_TRUE(f.platform->targets.isEmpty());

    std::unique_ptr<QMimeData> ours(f.form.sampleDrag()->makeMimeData());
    QDragEnterEvent enter(at, Qt::CopyAction, ours.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.form.shell->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The list's own data is accepted with the copy action.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
}

TEST(CopyDrop, TheDragStartsAfterTenPixelsWithTheLeftButtonOnAListWithEntries)
{
    CopyFixture f;
    SamplesList *list = f.form.fontbox;
    QSignalSpy started(f.form.sampleDrag(), &SampleDrag::dragStarted);
    // Presses on row 1, sends one move with the button held by the given offset, then releases.
    auto gesture = [&](Qt::MouseButton button, QPoint move) {
        QWidget *viewport = list->viewport();
        const QPoint from = f.harness.rowRect(1).center();
        QTest::mousePress(viewport, button, {}, from);
        QMouseEvent moved(QEvent::MouseMove, from + move, viewport->mapToGlobal(from + move), Qt::NoButton, button,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &moved);
        QTest::mouseRelease(viewport, button, {}, from + move);
    };
    // For (9, 9) both the sum 18 and the straight length of about 12.7 exceed ten, yet no drag
    // starts, while (0, 10) starts one: the distance counts along one axis.
    gesture(Qt::LeftButton, {9, 9});
    EXPECT_EQ(started.count(), 0);
    // The right button starts nothing even with a 20 pixel move.
    gesture(Qt::RightButton, {0, 20});
    EXPECT_EQ(started.count(), 0);
    gesture(Qt::LeftButton, {0, 10});
    EXPECT_EQ(started.count(), 1);

    // The files travel as URLs in list order, their bytes kept.
    list->clearSelection();
    // Rows selected in the order 3 then 1.
    for (int row : {3, 1})
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    std::unique_ptr<QMimeData> data(f.form.sampleDrag()->makeMimeData());
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")), "file://" + list->entries().entry(1).toUtf8() +
                                                               "\r\nfile://" + list->entries().entry(3).toUtf8() +
                                                               "\r\n");

    const QString empty = TestEnvironment::makeFolder(QStringLiteral("copy-empty"));
    f.harness.openFolder(empty);
    // On an empty folder's list even a 30 pixel move starts no drag.
    gesture(Qt::LeftButton, {0, 30});
    EXPECT_EQ(started.count(), 1);
}

TEST(CopyDrop, NeitherMenuOpensWhileTheListIsEmpty)
{
    CopyFixture f;
    Tray *tray = f.form.tray();
    emit tray->icon()->activated(QSystemTrayIcon::Context);
    // With entries the tray's context activation shows its menu.
    EXPECT_TRUE(f.form.poptray->isVisible());
    f.form.poptray->hide();

    f.harness.openFolder(TestEnvironment::makeFolder(QStringLiteral("copy-none")));
    // After opening an empty folder neither the tray menu nor the list's right-click menu opens.
    emit tray->icon()->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(f.form.poptray->isVisible());
    f.form.fontbox->setFocus();
    QTest::mouseClick(f.form.fontbox->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_FALSE(f.form.PopupMenu1->isVisible());
}

// Each way of placing the copy: a file system without hard links (FAT, exFAT)
// refuses the link and the next way takes over.
TEST(CopyNoReplace, EveryWayCopiesWholeNeverOverwritesAndLeavesNothingBehind)
{
    for (const NoReplaceStep step :
         {NoReplaceStep::HardLink, NoReplaceStep::RenameNoReplace, NoReplaceStep::ExclusiveCreate}) {
        SCOPED_TRACE(int(step));
        const QString folder = TestEnvironment::makeFolder(QStringLiteral("noreplace"));
        const QString from = folder + QStringLiteral("/src.ttf");
        // 200000 bytes with one changed at 12345, so a short or shifted copy would differ.
        QByteArray bytes(200000, 'x');
        bytes[12345] = 'y';
        writeFile(from, bytes);
        // Permissions unlike the defaults, so matching ones show the copy takes the source's.
        QFile::setPermissions(from, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const QString to = folder + QStringLiteral("/new.ttf");
        // 0 means copied; an existing target gives EEXIST and stays untouched.
        EXPECT_EQ(copyFileNoReplace(from, to, step), 0);
        EXPECT_EQ(readAll(to), bytes);
        EXPECT_EQ(QFile::permissions(to), QFile::permissions(from));

        const QString existing = folder + QStringLiteral("/old.ttf");
        writeFile(existing, "keep");
        EXPECT_EQ(copyFileNoReplace(from, existing, step), EEXIST);
        EXPECT_EQ(readAll(existing), "keep");
        // A missing source and a folder as source both fail with a nonzero code.
        EXPECT_NE(copyFileNoReplace(folder + QStringLiteral("/gone.ttf"), folder + QStringLiteral("/x.ttf"), step), 0);
        EXPECT_NE(copyFileNoReplace(folder, folder + QStringLiteral("/y.ttf"), step), 0);
        // Only the three files remain: no temporary and nothing from the failed copies.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("new.ttf"), QStringLiteral("old.ttf"), QStringLiteral("src.ttf")}));
    }
    // A name too long for the temporary's suffix is still copied.
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("noreplace-long"));
    writeFile(folder + QStringLiteral("/s.ttf"), "s");
    // 250 characters plus ".ttf" make 254 bytes, within the common 255-byte name limit but leaving
    // no room for a temporary's suffix.
    const QString longName = folder + QLatin1Char('/') + QString(250, QLatin1Char('n')) + QStringLiteral(".ttf");
    // Called without a step, so the default way is used.
    EXPECT_EQ(copyFileNoReplace(folder + QStringLiteral("/s.ttf"), longName), 0);
    EXPECT_EQ(readAll(longName), "s");
}

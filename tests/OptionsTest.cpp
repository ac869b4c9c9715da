/*
 * Tests the options dialog, the splash and about window, and the tray helper by building each
 * widget directly, driving it with Qt Test input and reading back its controls, signals and
 * timers. The real Linux platform is subclassed so that shell launches are recorded instead of
 * run, and the system folder is pinned to a fixed path so launch targets can be compared exactly.
 * Modal windows are handled by WhileModal, which runs a check from inside the event loop that
 * exec() opens. Closing signals are counted with QSignalSpy, and posted events are flushed before
 * counts are compared so that a late duplicate would be seen.
 */
#include "app/options.h"
#include "app/Tray.h"
#include "app/unSplash.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

using namespace typoscope;

namespace {

// The real platform, with the shell launches recorded instead of run.
class RecordingPlatform : public LinuxPlatform {
public:
    // Records the verb and target in call order and reports success, so the caller goes on as if
    // the launch worked. The third argument is ignored.
    bool shellExecute(ShellVerb verb, const QString &target, const QString &) override
    {
        launches.append({verb, target});
        return true;
    }
    QString specialFolder(SpecialFolder folder) override
    {
        // Only the System folder is replaced, so the about box's license file resolves to a known
        // path. Every other folder comes from the real platform.
        return folder == SpecialFolder::System ? QStringLiteral("/opt/typoscope/bin")
                                               : LinuxPlatform::specialFolder(folder);
    }
    // Tests index this list in call order, so the order of clicks decides which entry holds which
    // target.
    QList<QPair<ShellVerb, QString>> launches;
};

// A missing child is recorded as a non-fatal failure naming it, but null is still returned.
// Callers that dereference the result must check it first.
template <typename T> T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Runs check() once `modal` is the active modal window, that is once the loop
// its exec() opens is running. The poll belongs to the window, so it dies
// with it and never reaches a later test. After exec(), ran() tells whether
// the check had its turn (an exec that returned at once would skip it).
class WhileModal {
public:
    WhileModal(QWidget &modal, std::function<void()> check) : m_check(std::move(check))
    {
        auto *poll = new QTimer(&modal);
        poll->setInterval(0);
        // The lambda captures this, so the WhileModal object must outlive the exec() it waits for.
        // Because the timer stops and deletes itself on the first match, the check runs at most
        // once.
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, &modal] {
            // Before exec() makes the window the active modal widget, each zero-interval timeout
            // returns and tries again on the next pass of the loop.
            if (QApplication::activeModalWidget() != &modal)
                return;
            poll->stop();
            // deleteLater is used rather than delete because this code runs inside the timer's own
            // timeout handler.
            poll->deleteLater();
            m_ran = true;
            m_check();
        });
        poll->start();
    }
    bool ran() const { return m_ran; }

private:
    std::function<void()> m_check;
    bool m_ran = false;
};

} // namespace

// ------------------------------------------------------------ options dialog

TEST(OptionsDialog, ControlsCaptionsAndInitialValues)
{
    TForm3 dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options.."));
    // A fixed size with equal minimum and maximum means the dialog cannot be resized.
    EXPECT_EQ(dialog.size(), QSize(299, 269));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

    struct Check {
        const char *name;
        const char *caption;
        bool checked;
        const char *group;
    };
    // Each row gives the object name, caption, initial state and the title of the enclosing group
    // box. The trailing space is part of the expected title.
    const Check checks[] = {
        {"Cbminimize", "Minimize to tray..", false, "General "},
        {"Cbsave", "Save sample text..", false, "General "},
        {"Cbopen", "Open last folder..", true, "General "},
        {"cbSplash", "Show splash screen", true, "General "},
    };
    for (const Check &c : checks) {
        auto *box = child<QCheckBox>(dialog, c.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QLatin1String(c.caption));
        EXPECT_EQ(box->isChecked(), c.checked) << c.name;
        // qobject_cast returns null unless the parent really is a QGroupBox, and the ASSERT turns
        // that into a failure.
        auto *group = qobject_cast<QGroupBox *>(box->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), QLatin1String(c.group));
    }
    // The lookup uses QAbstractSpinBox, so the check holds for any spin box subclass. It expects
    // the default text 20.
    EXPECT_EQ(child<QAbstractSpinBox>(dialog, "sliderfont")->text(), QStringLiteral("20"));
    EXPECT_EQ(dialog.sliderfont->width(), 49);
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Font Size"));
    auto *edit = child<QLineEdit>(dialog, "Edit1");
    EXPECT_EQ(edit->text(), QStringLiteral("Typoscope by Korvanta"));
    EXPECT_TRUE(edit->font().bold());
    EXPECT_EQ(qobject_cast<QGroupBox *>(edit->parentWidget())->title(), QStringLiteral("Sample text...  "));
    EXPECT_EQ(child<QPushButton>(dialog, "Button1")->text(), QStringLiteral("Close"));
    EXPECT_EQ(dialog.Label2->text(),
              QStringLiteral("You can run Typoscope as standalone application from CD, DVD or USB flash drive. "
                             "Simply copy Typoscope.exe file to destination drive and run the application!"));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(166, 202, 240));
    EXPECT_EQ(dialog.GroupBox1->palette().color(QPalette::Window), QColor(212, 234, 247));

    // Every control lies inside the fixed client area.
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        // Only direct children are checked, because nested widgets have geometry relative to their
        // own group box.
        if (w->parentWidget() == &dialog) {
            EXPECT_TRUE(dialog.rect().contains(w->geometry())) << w->objectName().toStdString();
        }
    }
}

TEST(OptionsDialog, LoadsTheStoredOptionsAndHandsThemBack)
{
    TForm3 dialog;
    OptionsSettings stored;
    stored.open = false;
    stored.save = true;
    stored.minimize = true;
    stored.splash = false;
    stored.sampleText = QStringLiteral("Hamburgefonstiv");
    stored.sampleSize = 35;
    dialog.FormCreate(stored);
    EXPECT_FALSE(dialog.Cbopen->isChecked());
    EXPECT_TRUE(dialog.Cbsave->isChecked());
    EXPECT_TRUE(dialog.Cbminimize->isChecked());
    EXPECT_FALSE(dialog.cbSplash->isChecked());
    EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("Hamburgefonstiv"));
    EXPECT_EQ(dialog.sliderfont->text(), QStringLiteral("35"));

    // Changing the box after loading shows that fillClosingSettings reads the controls' current
    // state, not the struct that was loaded.
    dialog.cbSplash->setChecked(true);
    ClosingSettings closing;
    dialog.fillClosingSettings(closing);
    EXPECT_EQ(closing.sampleSize, 35);
    EXPECT_EQ(closing.sampleText, QStringLiteral("Hamburgefonstiv"));
    EXPECT_TRUE(closing.save);
    EXPECT_FALSE(closing.open);
    EXPECT_TRUE(closing.minimize);
    EXPECT_TRUE(closing.splash);

    // An empty stored sample text falls back to the default sample caption.
    stored.sampleText.clear();
    dialog.FormCreate(stored);
    EXPECT_EQ(dialog.SampleText(), QStringLiteral("Typoscope by Korvanta"));
}

TEST(OptionsDialog, ALongStoredSampleTextComesBackWhole)
{
    // Longer than a line edit's default limit of 32,767 characters.
    const QString longText = QString(40000, QLatin1Char('W')) + QStringLiteral("end");
    TForm3 dialog;
    OptionsSettings stored;
    stored.save = true;
    stored.sampleText = longText;
    dialog.FormCreate(stored);
    EXPECT_EQ(dialog.SampleText(), longText);
    QTest::keyClicks(dialog.Edit1, QStringLiteral("!"));
    ClosingSettings closing;
    dialog.fillClosingSettings(closing);
    // One extra character, with the original text as its prefix, shows that the key was appended
    // at the end and nothing was cut off.
    EXPECT_EQ(closing.sampleText.size(), longText.size() + 1);
    EXPECT_TRUE(closing.sampleText.startsWith(longText));
}

TEST(OptionsDialog, SizeFieldTakesAnyTextAndStepsByFiveWithoutBounds)
{
    TForm3 dialog;
    dialog.show();
    SpinEdit *field = dialog.sliderfont;
    field->setFocus();

    struct Case {
        QString typed;
        int keyUps; // negative: presses of the down arrow
        int value;  // what the field reads after the typing
        QString afterArrows;
    };
    const int max = std::numeric_limits<int>::max();
    // Worked cases: "abc" reads 0 and one Up gives 5; "3" with two Downs gives 3-5-5 = -7. The
    // last case expects max, not a wrapped negative number, so a step past the int range ends at
    // the limit.
    const Case cases[] = {
        {QStringLiteral("abc"), 0, 0, QStringLiteral("abc")},
        {QStringLiteral("abc"), 1, 0, QStringLiteral("5")},
        {QStringLiteral("12"), 1, 12, QStringLiteral("17")},
        {QStringLiteral("3"), -2, 3, QStringLiteral("-7")},
        {QStringLiteral("-40"), -3, -40, QStringLiteral("-55")},
        {QStringLiteral("100000"), 2, 100000, QStringLiteral("100010")},
        {QString::number(max - 2), 1, max - 2, QString::number(max)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Selecting everything first makes the typed text replace the previous case's text instead
        // of adding to it.
        field->selectAll();
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.typed);
        EXPECT_EQ(field->value(), c.value);
        for (int i = 0; i < std::abs(c.keyUps); ++i)
            QTest::keyClick(field, c.keyUps > 0 ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(field->text(), c.afterArrows);
        // What the close handler stores.
        ClosingSettings closing;
        dialog.fillClosingSettings(closing);
        // The stored size is compared through sampleSizeFromText, so it must follow the same
        // parsing as the field's final text.
        EXPECT_EQ(closing.sampleSize, sampleSizeFromText(c.afterArrows));
    }
    dialog.hide();
}

TEST(OptionsDialog, EveryWayOfClosingAsksForTheRepaint)
{
    TForm3 dialog;
    // The spy counts one closed signal per way of closing: the Close button, the close box, and
    // Escape during exec().
    QSignalSpy closed(&dialog, &TForm3::closed);

    dialog.show();
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closed.count(), 1);

    dialog.show();
    dialog.close(); // the close box
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closed.count(), 2);

    // Shown modally, as the Options command does; typing alone asks for nothing.
    WhileModal modal(dialog, [&] {
        QTest::keyClicks(dialog.Edit1, QStringLiteral("x"));
        EXPECT_EQ(closed.count(), 2);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // exec() blocks until the check, running inside its loop, presses Escape and ends the modal
    // session.
    dialog.exec();
    EXPECT_TRUE(modal.ran());
    EXPECT_EQ(closed.count(), 3);
}

// ------------------------------------------------------------ splash, about

TEST(OptionsSplash, TimersCloseEachInstanceOnceAndRunTheNotice)
{
    RecordingPlatform platform;
    TSplash splash(platform);
    // The never-shown instance still has its timer running, which is why the wait expects a
    // closing from both instances.
    TSplash about(platform); // created too, never shown
    EXPECT_TRUE(splash.Timer1->isActive());
    EXPECT_EQ(splash.Timer1->interval(), 3000);
    QSignalSpy splashClosing(&splash, &TSplash::closing);
    QSignalSpy aboutClosing(&about, &TSplash::closing);

    splash.showSplash(QStringLiteral("3.0.1"));
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(splash.isModal());
    EXPECT_EQ(splash.lVersion->text(), QStringLiteral("v3.0.1"));
    for (QWidget *hidden : {static_cast<QWidget *>(splash.Button1), static_cast<QWidget *>(splash.Button2),
                            static_cast<QWidget *>(splash.Image2), static_cast<QWidget *>(splash.Image3)})
        EXPECT_FALSE(hidden->isVisibleTo(&splash));

    // The timers fire after 3000 ms, so the 10 s wait leaves room for both to fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return splashClosing.count() > 0 && aboutClosing.count() > 0; }, 10000));
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.Timer1->isActive());
    // Posted events are flushed so that a second, late closing would be counted. Exactly one per
    // instance proves that each closes once.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(splashClosing.count(), 1);
    EXPECT_EQ(aboutClosing.count(), 1);
}

TEST(OptionsSplash, DoubleClickOnThePictureCloses)
{
    RecordingPlatform platform;
    TSplash splash(platform);
    QSignalSpy closing(&splash, &TSplash::closing);
    splash.showSplash(QStringLiteral("3.0.1"));
    QTest::mouseDClick(splash.Image1, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(splash.isVisible());
}

TEST(OptionsAbout, AboutStopsTheTimerShowsTheButtonsAndLaunchesThroughThePlatform)
{
    RecordingPlatform platform;
    TSplash about(platform);
    QSignalSpy closing(&about, &TSplash::closing);

    // The check runs inside About1Click's modal loop. The Read Me button and the web icon each
    // launch once, and the Close button ends the loop.
    WhileModal readMe(about, [&] {
        EXPECT_TRUE(about.isVisible());
        EXPECT_TRUE(about.isModal());
        EXPECT_FALSE(about.Timer1->isActive());
        EXPECT_EQ(about.lVersion->text(), QStringLiteral("v3.0.1"));
        EXPECT_EQ(about.Button1->text(), QStringLiteral("Read Me.."));
        EXPECT_EQ(about.Button2->text(), QStringLiteral("Close"));
        for (QWidget *shown : {static_cast<QWidget *>(about.Button1), static_cast<QWidget *>(about.Button2),
                               static_cast<QWidget *>(about.Image2), static_cast<QWidget *>(about.Image3)})
            EXPECT_TRUE(shown->isVisible());
        QTest::mouseClick(about.Button1, Qt::LeftButton);
        QTest::mouseClick(about.Image2, Qt::LeftButton, {}, QPoint(12, 12));
        EXPECT_TRUE(about.isVisible()); // the web icon leaves the box open
        EXPECT_EQ(closing.count(), 0);
        QTest::mouseClick(about.Button2, Qt::LeftButton);
    });
    // About1Click shows the window modally and returns only after it closes, so the assertions
    // that follow see the final state.
    about.About1Click(QStringLiteral("3.0.1"));
    EXPECT_TRUE(readMe.ran());
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(closing.count(), 1);
    ASSERT_EQ(platform.launches.size(), 2);
    EXPECT_EQ(platform.launches[0].first, ShellVerb::Open);
    EXPECT_EQ(platform.launches[0].second, QStringLiteral("/opt/typoscope/bin/License.txt"));
    EXPECT_EQ(platform.launches[1].second, QStringLiteral("https://typoscope.example.org"));

    // The timer stays stopped; the mail icon writes to support and closes.
    WhileModal mail(about, [&] {
        EXPECT_TRUE(about.Image3->isVisible());
        QTest::mouseClick(about.Image3, Qt::LeftButton, {}, QPoint(12, 12));
    });
    // The same window is shown again. A new WhileModal is needed because the previous poll deleted
    // itself after its check ran.
    about.About1Click(QStringLiteral("3.0.1"));
    EXPECT_TRUE(mail.ran());
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(closing.count(), 2);
    ASSERT_EQ(platform.launches.size(), 3);
    EXPECT_EQ(platform.launches[2].second,
              QStringLiteral("mailto:support@typoscope.example.org?subject=Korvanta%20Typoscope&body="));
    // Flushing events afterwards checks that nothing queued during closing restarts the timer.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(about.Timer1->isActive());
}

// ------------------------------------------------------------------- tray

TEST(OptionsTray, WithoutATrayMinimisingLeavesAMinimisedWindow)
{
    // The hide is deferred to a posted call; with a tray the same wait shows
    // that the call had its turn, so the case without one proves something.
    for (const bool trayAvailable : {false, true}) {
        SCOPED_TRACE(trayAvailable);
        QMainWindow window;
        QMenu poptray;
        // The predicate tells the tray whether the samples list has entries, and this decides
        // whether a right click opens the menu.
        Tray tray(&window, &poptray, [] { return true; });
        // Replacing the availability probe lets both branches run whether or not the session has a
        // system tray.
        tray.setTrayAvailable([trayAvailable] { return trayAvailable; });
        window.show();
        window.showMinimized();
        // The hide is posted, so it only runs once posted events are delivered.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.isVisible(), !trayAvailable);
        EXPECT_EQ(tray.isHiddenInTray(), trayAvailable);
        EXPECT_EQ(tray.icon()->isVisible(), trayAvailable);
        if (!trayAvailable)
            EXPECT_TRUE(window.isMinimized());
    }
}

TEST(OptionsTray, MinimiseHidesIntoTheTrayAndClicksRestore)
{
    QMainWindow window;
    QMenu poptray;
    poptray.addAction(QStringLiteral("Exit"));
    bool listHasEntries = false;
    Tray tray(&window, &poptray, [&] { return listHasEntries; });
    tray.setTrayAvailable([] { return true; });
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Typoscope"));
    EXPECT_FALSE(tray.icon()->icon().isNull());

    window.showMaximized();
    for (const auto reason : {QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Trigger}) {
        SCOPED_TRACE(int(reason));
        window.showMinimized();
        // Minimising hides the window only after a deferred call, hence the wait rather than an
        // immediate check.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
        EXPECT_TRUE(tray.icon()->isVisible());

        // Right click: no menu while the samples list is empty.
        emit tray.icon()->activated(QSystemTrayIcon::Context);
        // With an empty list the context activation shows no menu, even though the menu has an
        // Exit action.
        EXPECT_FALSE(poptray.isVisible());

        emit tray.icon()->activated(reason);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 2000));
        EXPECT_FALSE(window.isMinimized());
        // Restoring returns the window to the maximised state it had before it was minimised, not
        // to a normal size.
        EXPECT_TRUE(window.isMaximized());
        EXPECT_FALSE(tray.icon()->isVisible());
    }

    listHasEntries = true;
    window.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
    emit tray.icon()->activated(QSystemTrayIcon::Context);
    // Once the predicate reports entries, the same context activation opens the menu.
    EXPECT_TRUE(poptray.isVisible());
    poptray.hide();
    // Restore1Click restores the hidden window directly, without a tray activation.
    tray.Restore1Click();
    EXPECT_TRUE(window.isVisible());
}

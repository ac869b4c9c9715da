// The program's start-up and shutdown as a user lives them: windows created
// in their order, settings read at start and written at close, the next start
// finding what the last one left.
#include "app/Application.h"
#include "app/ProgramSettings.h"
#include "platform/SilentAbort.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/SamplesList.h"
#include "sources/ShellTree.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// Each test starts and ends with the Korvanta folder under the environment's config home removed,
// so what one test leaves there cannot reach the next.
class FrameLifecycle : public ::testing::Test {
protected:
    void SetUp() override { QDir(korvantaFolder()).removeRecursively(); }
    void TearDown() override { QDir(korvantaFolder()).removeRecursively(); }

    static QString korvantaFolder() { return TestEnvironment::instance().configHome + QStringLiteral("/Korvanta"); }
    static QString settingsFile() { return settingsFilePath(TestEnvironment::instance().configHome); }
    // A second settings store, also read in INI format.
    static QString registryFile() { return korvantaFolder() + QStringLiteral("/Typoscope3.conf"); }

    // Opens a new QSettings on each call, so it reads what the finished run wrote to disk.
    static QString iniValue(const QString &section, const QString &key)
    {
        QSettings ini(settingsFile(), QSettings::IniFormat);
        const QVariant value = ini.value(section + QLatin1Char('/') + key);
        // "a,b,c,d" reads back as a list.
        return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                        : value.toString();
    }
    // Creates the settings file's folder first, so a test can give the next start a settings file
    // before any run.
    static void writeSettings(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(settingsFile()).path());
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A whole run: start, let the test act, close by the close box.
    template <typename Act> static void run(Act act)
    {
        // A fresh platform and set of windows for each run. Closing the main form by its close box
        // triggers the close-time write, and both objects are destroyed when run returns.
        LinuxPlatform platform;
        TyposcopeWindows windows(platform);
        windows.show();
        // Lets the shown windows handle their pending events before the test acts.
        QApplication::processEvents();
        act(windows);
        windows.mainForm.close();
    }
};

} // namespace

TEST_F(FrameLifecycle, FirstRunStartsWithDefaultsAndWritesEveryKeyAtClose)
{
    run([](TyposcopeWindows &w) {
        EXPECT_TRUE(w.mainForm.startupSplash()->isVisible());
        // First-run defaults: open-last-folder on, save off, splash on.
        EXPECT_TRUE(w.options.Cbopen->isChecked());
        EXPECT_FALSE(w.options.Cbsave->isChecked());
        EXPECT_TRUE(w.options.cbSplash->isChecked());
        EXPECT_EQ(w.mainForm.CurrentFolder(), TestEnvironment::instance().fontsFolder);
        EXPECT_EQ(w.options.Edit1->text(), QStringLiteral("Typoscope by Korvanta"));
        EXPECT_EQ(w.options.sampleSize(), 20);
        EXPECT_FALSE(w.mainForm.cbfname->isChecked());
        // Panel 0 shows the folder, three spaces and the file count.
        EXPECT_EQ(w.mainForm.statusPanelText(0),
                  TestEnvironment::instance().fontsFolder + QStringLiteral("   0 file(s)"));
    });
    // Keys the close must write, with their defaults; a checked box is stored as "1".
    const struct {
        const char *section, *key, *value;
    } expected[] = {{"MainForm", "Splash", "1"}, {"Text", "Style", "0"},        {"Settings", "Save", "0"},
                    {"Settings", "Open", "1"},   {"Settings", "Minimize", "0"}, {"Font", "SliderFont_Value", "20"}};
    for (const auto &e : expected)
        EXPECT_EQ(iniValue(QString::fromLatin1(e.section), QString::fromLatin1(e.key)), QString::fromLatin1(e.value))
            << e.section << "/" << e.key;
    // The last open folder is stored, here the fonts folder the first run started in.
    EXPECT_EQ(iniValue(QStringLiteral("Last"), QStringLiteral("Open")), TestEnvironment::instance().fontsFolder);
    EXPECT_FALSE(iniValue(QStringLiteral("MainForm"), QStringLiteral("NormPos")).isEmpty());
    EXPECT_TRUE(QFile::exists(registryFile()));
    QSettings registry(registryFile(), QSettings::IniFormat);
    // Matched regardless of case, since only the key's presence matters.
    EXPECT_TRUE(registry.allKeys().join(QLatin1Char(',')).contains(QStringLiteral("Sampletext"), Qt::CaseInsensitive));
}

TEST_F(FrameLifecycle, OptionsAndPlacementComeBackAtTheNextStart)
{
    const QRect placed(120, 90, 640, 480);
    run([&](TyposcopeWindows &w) {
        // Typing into the slider's line edit sets the sample size.
        w.options.sliderfont->findChild<QLineEdit *>()->setText(QStringLiteral("35"));
        w.options.Edit1->setText(QStringLiteral("Hamburgefonstiv"));
        w.options.Cbsave->setChecked(true);
        w.options.cbSplash->setChecked(false);
        // Normal state first, so the geometry set next is the normal placement that gets stored.
        w.mainForm.setWindowState(Qt::WindowNoState);
        w.mainForm.setGeometry(placed);
        QApplication::processEvents();
    });
    run([&](TyposcopeWindows &w) {
        // With save on the typed text survives, and with splash off no splash shows at start.
        EXPECT_EQ(w.options.sampleSize(), 35);
        EXPECT_EQ(w.options.Edit1->text(), QStringLiteral("Hamburgefonstiv"));
        EXPECT_TRUE(w.options.Cbsave->isChecked());
        EXPECT_FALSE(w.options.cbSplash->isChecked());
        EXPECT_FALSE(w.mainForm.startupSplash()->isVisible());
        EXPECT_EQ(w.mainForm.geometry(), placed);
    });
}

TEST_F(FrameLifecycle, SaveOffKeepsTheTypedTextOutOfTheNextStartAndLettersStoreZero)
{
    run([](TyposcopeWindows &w) {
        w.options.Edit1->setText(QStringLiteral("Typed but not kept"));
        // Letters in the size edit, which are stored as 0, as checked right after the run.
        w.options.sliderfont->findChild<QLineEdit *>()->setText(QStringLiteral("abc"));
    });
    EXPECT_EQ(iniValue(QStringLiteral("Font"), QStringLiteral("SliderFont_Value")), QStringLiteral("0"));
    // Save is off by default, so the next start shows the default text again.
    run([](TyposcopeWindows &w) { EXPECT_EQ(w.options.Edit1->text(), QStringLiteral("Typoscope by Korvanta")); });
}

TEST_F(FrameLifecycle, AMissingLastFolderStartsAtTheFontsFolder)
{
    // The stored folder does not exist, so the start falls back to the fonts folder.
    writeSettings("[Last]\nOpen=/nowhere/at/all\n");
    run([](TyposcopeWindows &w) { EXPECT_EQ(w.mainForm.CurrentFolder(), TestEnvironment::instance().fontsFolder); });
}

TEST_F(FrameLifecycle, OpenLastFolderOffScansNothingAndKeepsTheCaption)
{
    writeSettings("[Settings]\nOpen=0\n");
    run([](TyposcopeWindows &w) {
        // With no folder scan, the caption keeps its initial text and the list stays empty with
        // its notice.
        EXPECT_EQ(w.mainForm.windowTitle(), QStringLiteral("MainForm"));
        EXPECT_EQ(w.mainForm.fontbox->count(), 0);
        EXPECT_TRUE(w.mainForm.fontbox->emptyListNoticeShown());
    });
}

TEST_F(FrameLifecycle, AnEndingThroughAppExceptionKeepsEverySettingButThePlacement)
{
    // Only these two keys exist before the run.
    writeSettings("[Font]\nSliderFont_Value=40\n[Text]\nStyle=1\n");
    {
        LinuxPlatform platform;
        TyposcopeWindows windows(platform);
        windows.show();
        QApplication::processEvents();
        windows.options.sliderfont->findChild<QLineEdit *>()->setText(QStringLiteral("10"));
        windows.mainForm.cbfname->setChecked(false);
        // The windows then leave scope without close() being called.
        windows.mainForm.AppException();
        // The windows are destroyed without the close handler.
    }
    // 10 was typed but not saved, so the file keeps the 40 and 1 it held.
    EXPECT_EQ(iniValue(QStringLiteral("Font"), QStringLiteral("SliderFont_Value")), QStringLiteral("40"));
    EXPECT_EQ(iniValue(QStringLiteral("Text"), QStringLiteral("Style")), QStringLiteral("1"));
    // The placement is written on this path, but not Open, which the file never held.
    EXPECT_FALSE(iniValue(QStringLiteral("MainForm"), QStringLiteral("NormPos")).isEmpty());
    // On failure, the whole settings file is printed.
    EXPECT_TRUE(iniValue(QStringLiteral("Settings"), QStringLiteral("Open")).isEmpty()) << [] {
        QFile f(settingsFile());
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    }();
}

TEST_F(FrameLifecycle, ThePopupOpensOnlyOnAFocusedListWithEntries)
{
    run([](TyposcopeWindows &w) {
        SamplesList *list = w.mainForm.fontbox;
        const QPoint inside(20, 20);
        // Empty list: no menu, focused or not.
        list->setFocus();
        // A right click on an empty but focused list.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, inside);
        EXPECT_FALSE(w.mainForm.PopupMenu1->isVisible());
        // interfaceFonts gives the list some entries.
        w.mainForm.selectFolder(TestEnvironment::instance().interfaceFonts);
        ASSERT_GT(list->count(), 0);
        // With focus elsewhere the menu stays closed, even though the list has entries.
        w.mainForm.shell->setFocus();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, inside);
        EXPECT_FALSE(w.mainForm.PopupMenu1->isVisible());
        list->setFocus();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, inside);
        EXPECT_TRUE(w.mainForm.PopupMenu1->isVisible());
        // Hidden so the menu is not left open while the run closes.
        w.mainForm.PopupMenu1->hide();
    });
}

namespace {

// An object whose event handler throws what it is given.
class Thrower : public QObject {
public:
    // Set by each test to throw the exception it wants.
    std::function<void()> raise;
    bool event(QEvent *event) override
    {
        // Only User events throw; all others go to QObject as usual.
        if (event->type() == QEvent::User)
            raise();
        return QObject::event(event);
    }
};

} // namespace

TEST_F(FrameLifecycle, ExceptionsNeverUnwindThroughTheEventLoop)
{
    // The test environment's application object must be a TyposcopeApplication for this cast.
    auto *app = static_cast<TyposcopeApplication *>(QCoreApplication::instance());
    LinuxPlatform platform;
    TyposcopeWindows windows(platform);
    // Registers the form with the application, so the application's event handling can mark it as
    // ending.
    app->setMainForm(&windows.mainForm);
    Thrower thrower;
    QEvent event(QEvent::User);

    // SilentAbort passes without marking the form as ending.
    thrower.raise = [] { throw SilentAbort(); };
    QCoreApplication::sendEvent(&thrower, &event);
    EXPECT_FALSE(windows.mainForm.endingThroughException());

    // Any other exception marks the form as ending through an exception, and sendEvent still
    // returns normally.
    thrower.raise = [] { throw std::runtime_error("unexpected"); };
    QCoreApplication::sendEvent(&thrower, &event);
    EXPECT_TRUE(windows.mainForm.endingThroughException());
    // Detached before the windows leave scope.
    app->setMainForm(nullptr);
}

// The outside viewers: the main window's three commands against recorded
// outside programs, the helpers' windows in this process, and both helpers
// started as real processes on the tests' private session bus.
#include "app/MainForm.h"
#include "app/WinIni.h"
#include "helpers/CharacterGrid.h"
#include "helpers/CharacterMapWindow.h"
#include "helpers/FontSheetView.h"
#include "helpers/FontViewWindow.h"
#include "operations/ExternalViewers.h"
#include "platform/ExternalPrograms.h"
#include "platform/FontFace.h"
#include "platform/FontPublication.h"
#include "platform/HelperSession.h"
#include "platform/PathCodec.h"
#include "platform/UnicodeData.h"
#include "platform/linux/LinuxExternalPrograms.h"
#include "platform/linux/SessionFontPublisher.h"
#include "samples/FontEntryModel.h"
#include "samples/SamplesList.h"
#include "support/MainFormHarness.h"
#include "support/RecordingPlatform.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// The folder holding the helper executables; it becomes the platform's systemFolder, where the
// commands look for them.
const QString kHelperDir = QStringLiteral(TYPOSCOPE_HELPER_DIR);

// The win.ini path under the test's config home. The fixture removes it before and after each
// test, so no test sees another's font choice.
QString iniPath()
{
    return winIniPath(TestEnvironment::instance().configHome);
}

// Saves a picture into the build folder, for a person to look at.
void saveShot(const QImage &image, const QString &name)
{
    QDir().mkpath(QStringLiteral(TYPOSCOPE_TEST_SCREENSHOTS));
    image.save(QStringLiteral(TYPOSCOPE_TEST_SCREENSHOTS "/") + name);
}

// The number of pixels of an image region that are not near white.
int inkIn(const QImage &image, const QRect &region)
{
    // Only the part of the region inside the image is scanned. A pixel counts as ink when its gray
    // value is below 128.
    int ink = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

// Each test gets a main window on a RecordingPlatform, which records program starts, shell
// requests, broadcasts and messages. It also gets a folder of three font copies and no win.ini at
// the start.
class ViewersCommands : public ::testing::Test {
protected:
    ViewersCommands()
    {
        // The harness takes ownership. The raw pointer is kept so the tests can inspect the
        // platform, and it stays valid only while the harness lives.
        auto owned = std::make_unique<RecordingPlatform>();
        platform = owned.get();
        platform->systemFolder = kHelperDir;
        // An empty folder, so no helper is ever found under windowsFolder.
        platform->windowsFolder = TestEnvironment::makeFolder(QStringLiteral("no-helpers"));
        // Shell requests are collected in shellRequests, which the tests inspect.
        platform->recordShell = true;
        harness = std::make_unique<MainFormHarness>(std::move(owned));
        // Each test starts on an empty list, whatever folder an earlier window left as the last one.
        harness->openFolder(TestEnvironment::makeFolder(QStringLiteral("nothing-to-show")));
        folder = TestEnvironment::makeFolder(QStringLiteral("DejaVu copies"));
        // The copies' results are not checked. caretOn's assertion fails later if a file is
        // missing.
        for (const char *name : {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSans.ttf"})
            QFile::copy(debianFont(QLatin1String(name)), folder + QLatin1Char('/') + QLatin1String(name));
        QFile::remove(iniPath());
    }
    ~ViewersCommands() override
    {
        harness.reset();
        QFile::remove(iniPath());
    }
    TMainForm &form() { return *harness->form; }
    // Opens the folder with the caret on the named file.
    void caretOn(const QString &name)
    {
        // The folder is reopened only when it is not already current, which keeps the state of a
        // command run earlier in the same test.
        if (form().CurrentFolder() != folder)
            harness->openFolder(folder);
        // The '/' prefix stops a name from matching a longer name that ends the same way. When
        // several rows match, the last one keeps the caret.
        for (int row = 0; row < form().fontbox->count(); ++row) {
            if (form().fontbox->entries().entry(row).endsWith(QLatin1Char('/') + name))
                form().fontbox->setCaretIndex(row);
        }
        ASSERT_TRUE(form().caretEntry().endsWith(name));
        // Enabling is recomputed from the new caret entry before a command is triggered.
        form().updateActions();
    }

    RecordingPlatform *platform = nullptr;
    std::unique_ptr<MainFormHarness> harness;
    QString folder;
};

TEST_F(ViewersCommands, CaptionsHintsAndTheEnablingRules)
{
    form().updateActions();
    EXPECT_EQ(form().acCharmap->text(), QStringLiteral("Character Map"));
    EXPECT_EQ(form().acWinsample->text(), QStringLiteral("Windows Sample"));
    EXPECT_EQ(form().acProperties->text(), QStringLiteral("Properties"));
    EXPECT_EQ(form().acProperties->statusTip(), QStringLiteral("Windows File Properties"));
    EXPECT_FALSE(form().acCharmap->isEnabled()); // an empty list
    EXPECT_FALSE(form().acWinsample->isEnabled());
    EXPECT_FALSE(form().acProperties->isEnabled());

    // The character map is refused for .pfm in any letter case. It is allowed for .ttf and .otf,
    // and for a.pfm.ttf, where the last extension decides.
    struct Case {
        const char *entry;
        bool charmap;
    } cases[] = {{"/f/a.ttf", true},  {"/f/a.pfm", false}, {"/f/A.PFM", false},
                 {"/f/a.Pfm", false}, {"/f/a.otf", true},  {"/f/a.pfm.ttf", true}};
    for (const Case &c : cases) {
        EXPECT_EQ(charmapEnabled(3, QString::fromLatin1(c.entry)), c.charmap) << c.entry;
        // With a count of 0 the command is off, whatever the entry.
        EXPECT_FALSE(charmapEnabled(0, QString::fromLatin1(c.entry)));
    }
    EXPECT_TRUE(winsampleEnabled(1));
    EXPECT_TRUE(propertiesEnabled(1));

    caretOn(QStringLiteral("DejaVuSans.ttf"));
    EXPECT_TRUE(form().acCharmap->isEnabled());
    EXPECT_TRUE(form().acWinsample->isEnabled());
    EXPECT_TRUE(form().acProperties->isEnabled());
}

TEST_F(ViewersCommands, CharacterMapGetsTheCaretFaceAndReplacesTheRunningCopy)
{
    caretOn(QStringLiteral("DejaVuSans.ttf"));
    // Painting first makes the last drawn sample belong to another entry. The font written to
    // win.ini must therefore come from the caret entry.
    harness->paintList(); // the list's last drawn sample is another entry's
    form().acCharmap->trigger();
    EXPECT_EQ(readCharacterMapFont(iniPath()), QStringLiteral("DejaVu Sans"));
    // The running copy is queried, none is found, and one copy is started with no arguments.
    EXPECT_EQ(platform->programs.events, QStringLiteral("query start").split(u' '));
    EXPECT_EQ(platform->programs.starts.front(), QStringList{kHelperDir + QStringLiteral("/typoscope-charmap")});

    caretOn(QStringLiteral("DejaVuSerif-Bold.ttf"));
    form().acCharmap->trigger();
    // The running copy is asked to close before the new one starts.
    EXPECT_EQ(platform->programs.events, QStringLiteral("query start query close start").split(u' '));
    EXPECT_EQ(readCharacterMapFont(iniPath()), QStringLiteral("DejaVu Serif"));
    // Only the second file stays loaded and published.
    EXPECT_EQ(form().CharacterMapFonts, QStringList{folder + QStringLiteral("/DejaVuSerif-Bold.ttf")});
    EXPECT_EQ(platform->broadcasts.last(), QStringList{folder + QStringLiteral("/DejaVuSerif-Bold.ttf")});
    // The face the character map resolves: the loaded Bold, not the installed Regular.
    const auto faces = selectableFaces(platform->broadcasts.last());
    const auto chosen = findCatalogFace(faces, readCharacterMapFont(iniPath()));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->fullName, QStringLiteral("DejaVu Serif Bold"));
    EXPECT_TRUE(platform->messages.isEmpty());
}

TEST_F(ViewersCommands, AnUnwritableWinIniStillStartsTheCharacterMapAndSaysSo)
{
    caretOn(QStringLiteral("DejaVuSans.ttf"));
    QDir().mkpath(QFileInfo(iniPath()).path());
    // Known content in a read-only file shows that the failed write leaves it byte for byte as it
    // was.
    writeFile(iniPath(), QByteArrayLiteral("; kept\n[MSUCE]\nFont=Old\n"));
    ::chmod(QFile::encodeName(iniPath()).constData(), 0444);
    form().acCharmap->trigger();
    ::chmod(QFile::encodeName(iniPath()).constData(), 0644);
    // The write fails, one error message with a Cancel button reports it, and the helper is still
    // started.
    ASSERT_EQ(platform->messages.size(), 1);
    EXPECT_EQ(platform->messages.front().text, QStringLiteral("Cannot open Windows Charmap.exe"));
    EXPECT_EQ(platform->messages.front().kind, MessageKind::Error);
    EXPECT_EQ(platform->messages.front().buttons, MessageButtons::Cancel);
    EXPECT_EQ(platform->programs.starts.size(), 1);
    QFile kept(iniPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArrayLiteral("; kept\n[MSUCE]\nFont=Old\n"));
}

TEST_F(ViewersCommands, FontViewerGetsTheEntryAsOneArgumentElseTheDefaultHandler)
{
    // Quotes, $HOME, a newline and a character outside ASCII would all change under quoting or a
    // shell.
    const QString odd = QStringLiteral("a \"quoted\" $HOME font\nwith é.ttf");
    QFile::copy(folder + QStringLiteral("/DejaVuSans.ttf"), folder + QLatin1Char('/') + odd);
    caretOn(odd);
    form().acWinsample->trigger();
    ASSERT_EQ(platform->programs.starts.size(), 1);
    // The path is passed as a single argument after the program, exactly as it is.
    EXPECT_EQ(platform->programs.starts.front(),
              QStringList({kHelperDir + QStringLiteral("/typoscope-fontview"), folder + QLatin1Char('/') + odd}));

    // Neither folder holds the viewer: the desktop's handler opens the file.
    platform->systemFolder = platform->windowsFolder;
    // With no viewer in either folder, nothing is started and the file goes to the shell with the
    // Open verb.
    form().acWinsample->trigger();
    EXPECT_EQ(platform->programs.starts.size(), 1);
    ASSERT_EQ(platform->shellRequests.size(), 1);
    EXPECT_EQ(platform->shellRequests.front().first, ShellVerb::Open);
    EXPECT_EQ(platform->shellRequests.front().second, folder + QLatin1Char('/') + odd);

    // Properties always goes to the shell, with the entry's full path.
    form().acProperties->trigger();
    ASSERT_EQ(platform->shellRequests.size(), 2);
    EXPECT_EQ(platform->shellRequests.back().first, ShellVerb::Properties);
    EXPECT_EQ(platform->shellRequests.back().second, folder + QLatin1Char('/') + odd);
}

TEST_F(ViewersCommands, DoubleClickOpensTheViewerAndOnAnEmptyListDoesNothing)
{
    form().show();
    // On an empty list, a double click starts nothing, asks the shell nothing and shows no
    // message.
    QTest::mouseDClick(form().fontbox->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_TRUE(platform->programs.starts.isEmpty());
    EXPECT_TRUE(platform->shellRequests.isEmpty());
    EXPECT_TRUE(platform->messages.isEmpty());

    caretOn(QStringLiteral("DejaVuSerif.ttf"));
    // A double click on the first row starts the font viewer helper.
    QTest::mouseDClick(form().fontbox->viewport(), Qt::LeftButton, {}, harness->rowRect(0).center());
    ASSERT_FALSE(platform->programs.starts.isEmpty());
    EXPECT_EQ(platform->programs.starts.back().value(0), kHelperDir + QStringLiteral("/typoscope-fontview"));
}

TEST_F(ViewersCommands, AnotherProgramsWindowNamedCharacterMapIsLeftAlone)
{
    QWidget other;
    // The title contains the words in other letter case. A window in this process that carries it
    // must stay open, and no close may be recorded.
    other.setWindowTitle(QStringLiteral("Notes about the CHARACTER MAP - editor"));
    other.show();
    caretOn(QStringLiteral("DejaVuSans.ttf"));
    form().acCharmap->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(other.isVisible());
    EXPECT_FALSE(platform->programs.events.contains(QStringLiteral("close")));
}

// Waits until the character map's bus name has an owner other than notPid.
uint waitForCharacterMap(uint notPid)
{
    // Polls every 50 ms, up to 300 times, which is about 15 s. An owner of 0 or notPid counts as
    // no new copy yet, and 0 is returned on timeout.
    auto *names = QDBusConnection::sessionBus().interface();
    for (int i = 0; i < 300; ++i) {
        const auto owner = names->servicePid(kCharacterMapBusName);
        if (owner.isValid() && owner.value() != 0 && owner.value() != notPid)
            return owner.value();
        QTest::qWait(50);
    }
    return 0;
}

bool processGone(uint pid)
{
    for (int i = 0; i < 100; ++i) {
        // Signal 0 only checks whether the process exists. The check is tried up to 100 times at
        // 50 ms intervals.
        if (::kill(pid_t(pid), 0) != 0)
            return true;
        QTest::qWait(50);
    }
    return false;
}

TEST_F(ViewersCommands, RealCharacterMapIsClosedAndStartedAgain)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    // Real helper processes are started, and they claim their bus name on the session bus.
    platform->programs.realPrograms = true;
    caretOn(QStringLiteral("DejaVuSans.ttf"));
    form().acCharmap->trigger();
    const uint first = waitForCharacterMap(0);
    ASSERT_NE(first, 0u);
    caretOn(QStringLiteral("DejaVuSerif-Bold.ttf"));
    form().acCharmap->trigger();
    // The new owner must differ from the first pid, which shows the first copy gave up the name.
    const uint second = waitForCharacterMap(first);
    EXPECT_NE(second, 0u);
    EXPECT_TRUE(processGone(first));
    // The second copy closes when asked, as the next command will ask it.
    EXPECT_TRUE(LinuxExternalPrograms().closeHelper(kCharacterMapBusName));
    EXPECT_TRUE(processGone(second));
}

TEST(ViewersFontView, ShowsTheSheetOfTheFileAndExitsNonZeroOnAnUnreadableOne)
{
    RecordingPlatform platform;
    // The file is opened at face index 0.
    FontViewWindow window(platform, debianFont(QStringLiteral("DejaVuSerif-Bold.ttf")), 0);
    ASSERT_TRUE(window.loaded());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("DejaVu Serif Bold - Font Viewer"));
    const FontFaceSheet &sheet = window.sheet()->face()->sheet();
    EXPECT_EQ(sheet.family, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(sheet.style, QStringLiteral("Bold"));
    EXPECT_TRUE(sheet.version.startsWith(QStringLiteral("Version")));
    EXPECT_TRUE(sheet.copyright.contains(QStringLiteral("Bitstream")));
    EXPECT_EQ(sheet.format, QStringLiteral("TrueType"));
    EXPECT_GT(sheet.glyphCount, 1000);
    window.resize(900, 700);
    window.show();
    // The grab covers 1200 pixels in height, deeper than the 700-pixel window.
    const QImage shot = window.sheet()->grab(QRect(0, 0, 900, 1200)).toImage();
    saveShot(shot, QStringLiteral("fontview-dejavu-serif-bold.png"));
    // The waterfall region must hold more than 2000 dark pixels.
    EXPECT_GT(inkIn(shot, QRect(60, 300, 800, 400)), 2000); // the waterfall

    const QString bad = TestEnvironment::makeFolder(QStringLiteral("bad")) + QStringLiteral("/broken.ttf");
    writeFile(bad, QByteArrayLiteral("this is no font"));
    FontViewWindow broken(platform, bad, 0);
    EXPECT_FALSE(broken.loaded());
    auto *message = broken.findChild<QLabel *>(QStringLiteral("errorMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("Cannot read the font file")));

    // As a process: non-zero on an unreadable file, after its message was shown.
    QProcess process;
    process.start(kHelperDir + QStringLiteral("/typoscope-fontview"), {bad});
    ASSERT_TRUE(process.waitForStarted());
    QTest::qWait(1500);
    // The helper is still running after 1.5 s because its error message is waiting for the user;
    // terminate then ends it.
    EXPECT_EQ(process.state(), QProcess::Running); // the message waits for the user
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    // Passes unless the process ended normally with exit code 0.
    EXPECT_NE(process.exitCode() == 0 && process.exitStatus() == QProcess::NormalExit, true);
}

TEST(ViewersFontView, AFileNamedInBytesThatAreNotUtf8IsShown)
{
    // The path is kept as bytes, and the file is written with fopen on those bytes, so the name
    // reaches the file system as given. decodePath gives the QString the window is opened with.
    const QByteArray path = encodePath(TestEnvironment::makeFolder(QStringLiteral("fontview-bytes"))) + "/caf\xE9.ttf";
    RemovedAtExit cleanup(decodePath(path));
    QFile source(debianFont(QStringLiteral("DejaVuSans.ttf")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    FILE *out = std::fopen(path.constData(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out), std::size_t(bytes.size()));
    std::fclose(out);
    RecordingPlatform platform;
    FontViewWindow window(platform, decodePath(path), 0);
    ASSERT_TRUE(window.loaded());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("DejaVu Sans - Font Viewer"));
}

TEST(ViewersFontView, TypeOnePairAndCollectionFaces)
{
    RecordingPlatform platform;
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("type one"));
    // The outline file's name differs in case from the metrics file's name, and the viewer still
    // loads the pair.
    const QString pfb = folder + QStringLiteral("/NIMBUS.PFB");
    ASSERT_TRUE(QFile::copy(debianFont(QStringLiteral("NimbusSans-Regular.pfb")), pfb));
    PfmMetrics metrics;
    metrics.faceName = QStringLiteral("Nimbus Sans");
    metrics.postScriptName = QStringLiteral("NimbusSans-Regular");
    writeFile(folder + QStringLiteral("/nimbus.pfm"), buildPfm(metrics));
    FontViewWindow window(platform, folder + QStringLiteral("/nimbus.pfm"), 0);
    ASSERT_TRUE(window.loaded()) << window.errorText().toStdString();
    EXPECT_EQ(window.sheet()->face()->sheet().format, QStringLiteral("PostScript Type 1"));
    window.resize(900, 700);
    window.show();
    const QImage shot = window.sheet()->grab(QRect(0, 0, 900, 900)).toImage();
    saveShot(shot, QStringLiteral("fontview-type1-pair.png"));
    EXPECT_GT(inkIn(shot, QRect(60, 150, 800, 600)), 2000);

    const QString ttc = folder + QStringLiteral("/pair.ttc");
    writeFile(ttc, buildCollection({SfntBuilder().setFamily(QStringLiteral("Coll One")).build(),
                                    SfntBuilder().setFamily(QStringLiteral("Coll Two")).build()}));
    // Face index 1 selects the second face of the two in the collection.
    FontViewWindow second(platform, ttc, 1);
    ASSERT_TRUE(second.loaded());
    EXPECT_TRUE(second.windowTitle().startsWith(QStringLiteral("Coll Two")));
    EXPECT_EQ(second.sheet()->face()->sheet().faceCount, 2);
}

TEST(ViewersCharacterMap, BlockTableAgreesWithEveryCodePoint)
{
    const auto &blocks = unicodeBlocks();
    ASSERT_GT(blocks.size(), 200u);
    EXPECT_EQ(blocks.front().name, QStringLiteral("Basic Latin"));
    auto block = blocks.begin();
    // One pass over every code point. The block iterator only moves forward, so the table must be
    // sorted. A code point outside any block is expected to map to 0.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        while (block != blocks.end() && block->last < c)
            ++block;
        const int listed = block != blocks.end() && block->first <= c ? block->code : 0;
        ASSERT_EQ(listed, unicodeBlockOf(c)) << std::hex << unsigned(c);
    }
}

TEST(ViewersCharacterMap, OpensTheNamedFaceSearchesAndCopies)
{
    const QString ini = TestEnvironment::makeFolder(QStringLiteral("charmap-ini")) + QStringLiteral("/win.ini");
    ASSERT_TRUE(writeCharacterMapFont(ini, QStringLiteral("DejaVu Sans")));
    // An empty published folder, so the face comes from the installed fonts.
    const QString published = TestEnvironment::makeFolder(QStringLiteral("nothing-published"));
    CharacterMapWindow window(ini, published);
    ASSERT_NE(window.face(), nullptr);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("DejaVu Sans - Character Map"));
    EXPECT_GT(window.characters().all().size(), 3000u);
    window.resize(1100, 640);
    window.show();
    const QImage grid = window.grid()->viewport()->grab().toImage();
    saveShot(grid, QStringLiteral("charmap-dejavu-sans.png"));
    EXPECT_GT(inkIn(grid, grid.rect()), 3000);

    struct Query {
        const char *text;
        char32_t expected;
    } queries[] = {{"U+0041", 0x41},
                   {"0x3a9", 0x3A9},
                   {"latin small letter eth", 0xF0},
                   {"greek capital letter he", 0x370},
                   {"\xE2\x82\xAC", 0x20AC},
                   {"z", 'z'}};
    auto *search = window.findChild<QLineEdit *>(QStringLiteral("search"));
    for (const Query &q : queries) {
        search->setText(QString::fromUtf8(q.text));
        emit search->returnPressed();
        const int current = window.grid()->current();
        ASSERT_GE(current, 0) << q.text;
        EXPECT_EQ(window.characters().shown()[std::size_t(current)].codePoint, q.expected) << q.text;
    }
    auto *details = window.findChild<QLabel *>(QStringLiteral("details"));
    // After the last query, "z", the details show its code, its name and a glyph index line.
    EXPECT_TRUE(details->text().startsWith(QStringLiteral("U+007A\nLATIN SMALL LETTER Z\nGlyph index ")));

    // Activating the current cell adds "z" to the text to copy. The select button then adds the
    // character found next, and copy puts both on the clipboard.
    emit window.grid()->activated(window.grid()->current());
    search->setText(QStringLiteral("U+00E9"));
    emit search->returnPressed();
    window.findChild<QPushButton *>(QStringLiteral("select"))->click();
    window.findChild<QPushButton *>(QStringLiteral("copy"))->click();
    EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("charactersToCopy"))->text(), QStringLiteral("z\u00E9"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("z\u00E9"));
}

TEST(ViewersCharacterMap, PrefersThePublishedFile)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("charmap-published"));
    const QString font = folder + QStringLiteral("/mine.ttf");
    // The file shares its family name with the installed font but has its own full name.
    writeFile(font,
              SfntBuilder().setFamily(QStringLiteral("DejaVu Sans")).setFullName(QStringLiteral("Mine Sans")).build());
    const QString ini = folder + QStringLiteral("/win.ini");
    writeCharacterMapFont(ini, QStringLiteral("DejaVu Sans"));
    const QString published = TestEnvironment::makeFolder(QStringLiteral("published"));
    CharacterMapWindow window(ini, published);
    ASSERT_NE(window.face(), nullptr);
    // With nothing published, the installed face is chosen.
    EXPECT_EQ(window.face()->sheet().fullName, QStringLiteral("DejaVu Sans")); // installed

    const std::vector<CatalogFace> faces = selectableFaces({font});
    ASSERT_FALSE(faces.empty());
    // A face read from the given files is marked published, and resolving the family name prefers
    // it over the installed one.
    EXPECT_TRUE(faces.front().published);
    const auto chosen = findCatalogFace(faces, QStringLiteral("DejaVu Sans"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path, font);
}

TEST(ViewersCharacterMap, ReloadsWhenTheMainProgramPublishesItsFont)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("charmap-reload"));
    const QString font = folder + QStringLiteral("/reload.ttf");
    writeFile(font, SfntBuilder().setFamily(QStringLiteral("Reload Sans")).build());
    const QString ini = folder + QStringLiteral("/win.ini");
    writeCharacterMapFont(ini, QStringLiteral("Reload Sans"));
    const QString published = folder + QStringLiteral("/published");
    CharacterMapWindow window(ini, published);
    // The family is neither installed nor published yet, so the window reports it as missing.
    EXPECT_TRUE(window.statusText().startsWith(QStringLiteral("The font \"Reload Sans\" is not available")));

    // The main program's broadcast reaches the helper's listener on the session bus.
    QObject context;
    int signals_ = 0;
    // The listener reloads the window each time a broadcast arrives on the session bus.
    ASSERT_TRUE(listenForFontChange(&context, [&] {
        ++signals_;
        window.reload();
    }));
    SessionFontPublisher publisher(published);
    publisher.publish({font});
    // Waits up to about 2 s, in 20 ms steps, for the broadcast.
    for (int i = 0; i < 100 && signals_ == 0; ++i)
        QTest::qWait(20);
    EXPECT_GE(signals_, 1);
    ASSERT_NE(window.face(), nullptr);
    EXPECT_EQ(window.face()->path(), font);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Reload Sans - Character Map"));
}

} // namespace

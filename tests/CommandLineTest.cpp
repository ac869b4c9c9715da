// The command line `typoscope [FOLDER | FONTFILE...]`: what the arguments ask
// for, the paths they name, the start they make, and the real program
// started with them.
#include "app/CommandLine.h"
#include "app/Application.h"
#include "app/ProgramSettings.h"
#include "platform/PathCodec.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/FontEntryModel.h"
#include "samples/SamplesList.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

using namespace typoscope;
using namespace typoscope::test;

// ------------------------------------------------------------ options

TEST(CommandLineOptions, HelpVersionUnknownOptionsAndPaths)
{
    using Action = CommandLine::Action;
    // Each case pairs the arguments after the program name with the action expected, the text
    // printed and the paths kept; output and paths stay empty for actions that print nothing or
    // start without paths.
    struct Case {
        QStringList arguments;
        Action action;
        QString output;
        QStringList paths;
    };
    // The help text comes from commandLineHelpText itself, so the cases check that --help and -h
    // print exactly what that function builds rather than a copy of it.
    const QString help = commandLineHelpText();
    // Worked cases: no arguments start plainly; --version and -v print the version line; --help
    // prints the help even when a path comes before -h; an unknown option fails; -platform with
    // its value and -reverse are not taken as paths; and "--" ends the options, so the "--help"
    // after it is a file name.
    const Case cases[] = {
        {{}, Action::Start, {}, {}},
        {{QStringLiteral("--version")}, Action::PrintAndExit, QStringLiteral("Typoscope 3.0.1\n"), {}},
        {{QStringLiteral("-v")}, Action::PrintAndExit, QStringLiteral("Typoscope 3.0.1\n"), {}},
        {{QStringLiteral("--help")}, Action::PrintAndExit, help, {}},
        {{QStringLiteral("/some/folder"), QStringLiteral("-h")}, Action::PrintAndExit, help, {}},
        {{QStringLiteral("--frobnicate"), QStringLiteral("/a")}, Action::FailAndExit, {}, {}},
        // Qt's own options belong to the application object, not to the paths.
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse"), QStringLiteral("/f")},
         Action::Start,
         {},
         {QStringLiteral("/f")}},
        // A file whose name starts with a dash.
        {{QStringLiteral("--"), QStringLiteral("--help"), QStringLiteral("b.ttf")},
         Action::Start,
         {},
         {QStringLiteral("--help"), QStringLiteral("b.ttf")}},
    };
    // The program name is put first as argv[0] would be, and "3.0.1" is the version passed in,
    // which is why the version cases expect "Typoscope 3.0.1\n".
    for (const Case &c : cases) {
        const CommandLine line =
            parseCommandLine(QStringList{QStringLiteral("typoscope")} + c.arguments, QStringLiteral("3.0.1"));
        // All cases run in one test, so the joined arguments label any failure with the case that
        // caused it.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.output, c.output);
        EXPECT_EQ(line.paths, c.paths);
        // The error text must be set for FailAndExit and empty for every other action; on a
        // mismatch the error itself is printed.
        EXPECT_EQ(line.error.isEmpty(), c.action != Action::FailAndExit) << line.error.toStdString();
    }
    // Only the first line of the help is pinned, so the rest of the text can change without
    // breaking this check.
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: typoscope [options] [FOLDER | FONTFILE...]\n")));
    // An empty version is enough here; the message names the option without its leading dashes and
    // ends with a hint to run --help.
    EXPECT_EQ(parseCommandLine({QStringLiteral("typoscope"), QStringLiteral("--frobnicate")}, {}).error,
              QStringLiteral("typoscope: Unknown option 'frobnicate'.\nTry \"typoscope --help\".\n"));
}

TEST(CommandLineOptions, ArgumentsKeepTheirBytesAsFileNames)
{
    // The raw bytes as main receives them: the first name is valid UTF-8, the second holds a byte
    // that is not.
    const char *argv[] = {"typoscope", "/f/\xc3\xa9t\xc3\xa9.ttf", "/f/caf\xe9.ttf"};
    // The count 3 matches the array, as argc would.
    const QStringList arguments = decodeArguments(3, argv);
    // The valid UTF-8 name decodes to the accented characters themselves.
    EXPECT_EQ(arguments[1], QStringLiteral("/f/\u00e9t\u00e9.ttf"));
    // A name that is not UTF-8 names the same file once encoded again.
    EXPECT_EQ(encodePath(arguments[1]), QByteArray(argv[1]));
    // The name that is not UTF-8 must also encode back to its exact bytes, so the file it names
    // can still be opened.
    EXPECT_EQ(encodePath(arguments[2]), QByteArray(argv[2]));
    // The two decoded names stay distinct, so the undecodable one is not folded onto the other.
    EXPECT_NE(arguments[1], arguments[2]);
}

// ------------------------------------------------------------ paths

TEST(CommandLinePaths, FolderOrFontFilesOfOneFolder)
{
    // An in-memory disk: each listed path is a folder or a file, and any path not listed is
    // Missing. The root "/" is a folder so that relative paths resolved against it, and the file
    // at the top, have a folder to belong to.
    const std::map<QString, PathKind> disk = {
        {QStringLiteral("/"), PathKind::Folder},         {QStringLiteral("/f"), PathKind::Folder},
        {QStringLiteral("/f/a.ttf"), PathKind::File},    {QStringLiteral("/f/b.OTF"), PathKind::File},
        {QStringLiteral("/f/t1.pfb"), PathKind::File},   {QStringLiteral("/f/t1.pfm"), PathKind::File},
        {QStringLiteral("/f/LONE.PFB"), PathKind::File}, {QStringLiteral("/f/readme.txt"), PathKind::File},
        {QStringLiteral("/g"), PathKind::Folder},        {QStringLiteral("/g/c.ttf"), PathKind::File},
        {QStringLiteral("/top.ttc"), PathKind::File},
    };
    // resolveStartPaths sees the disk only through this probe, so no real file is touched.
    const PathProbe probe = [&disk](const QString &path) {
        const auto found = disk.find(path);
        return found == disk.end() ? PathKind::Missing : found->second;
    };
    // folder is the folder to open (empty when none is taken), files the font files to select in
    // it, and messages the number of warnings expected.
    struct Case {
        QStringList paths;
        QString folder;
        QStringList files;
        int messages;
    };
    const QString f = QStringLiteral("/f");
    // Worked cases: "f/" joined to "/" cleans to "/f"; "/g/../f/./a.ttf" cleans to "/f/a.ttf"; a
    // repeated file is kept once in first-seen order; t1.pfb becomes t1.pfm; LONE.PFB has no .pfm
    // beside it, so one message and no folder; once /f or a file of it is taken, a file of /g, the
    // folder /g or a file after the folder /f are each ignored with a message; a file at the root
    // opens "/".
    const Case cases[] = {
        {{QStringLiteral("/f")}, f, {}, 0},
        {{QStringLiteral("f/")}, f, {}, 0}, // relative to the working folder "/", cleaned
        {{QStringLiteral("/g/../f/./a.ttf")}, f, {QStringLiteral("/f/a.ttf")}, 0},
        {{QStringLiteral("/f/b.OTF"), QStringLiteral("/f/a.ttf"), QStringLiteral("/f/b.OTF")},
         f,
         {QStringLiteral("/f/b.OTF"), QStringLiteral("/f/a.ttf")},
         0},
        // A Type 1 outline stands for its metrics file, the entry the list shows.
        {{QStringLiteral("/f/t1.pfb")}, f, {QStringLiteral("/f/t1.pfm")}, 0},
        {{QStringLiteral("/f/LONE.PFB")}, {}, {}, 1},
        {{QStringLiteral("/nowhere"), QStringLiteral("/f/readme.txt")}, {}, {}, 2},
        {{QStringLiteral("/nowhere"), QStringLiteral("/g")}, QStringLiteral("/g"), {}, 1},
        {{QStringLiteral("/f/a.ttf"), QStringLiteral("/g/c.ttf"), QStringLiteral("/g")},
         f,
         {QStringLiteral("/f/a.ttf")},
         2},
        {{QStringLiteral("/f"), QStringLiteral("/f/a.ttf")}, f, {}, 1},
        {{QStringLiteral("/top.ttc")}, QStringLiteral("/"), {QStringLiteral("/top.ttc")}, 0},
    };
    for (const Case &c : cases) {
        // Every case resolves against the working folder "/".
        const StartRequest request = resolveStartPaths(c.paths, QStringLiteral("/"), probe);
        SCOPED_TRACE(c.paths.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(request.folder, c.folder);
        EXPECT_EQ(request.files, c.files);
        // On a count mismatch the messages themselves are printed.
        EXPECT_EQ(request.messages.size(), c.messages) << request.messages.join(QLatin1Char('\n')).toStdString();
    }
    // Resolved against "/f", "nowhere.ttf" is missing and "readme.txt" exists but is no font; the
    // messages quote each path as typed, not as resolved, and come in argument order, with "/g"
    // after "/f" ignored.
    const QStringList messages = resolveStartPaths({QStringLiteral("nowhere.ttf"), QStringLiteral("readme.txt"),
                                                    QStringLiteral("/f"), QStringLiteral("/g")},
                                                   f, probe)
                                     .messages;
    EXPECT_EQ(messages, (QStringList{
                            QStringLiteral("typoscope: \"nowhere.ttf\": no such file or folder"),
                            QStringLiteral("typoscope: \"readme.txt\": not a folder or a font file (.ttf, .otf, .ttc, "
                                           ".pfm, or .pfb with its .pfm beside it)"),
                            QStringLiteral("typoscope: \"/g\": ignored; Typoscope opens one folder, or font files of "
                                           "one folder, at a time"),
                        }));
}

// ------------------------------------------------------------ the start it makes

namespace {

// The real platform, counting the folder enumerations of the scans.
class ScanCountingPlatform : public LinuxPlatform {
public:
    // Every enumeration ends here, the scan's (which filters names) included.
    bool forEachWantedDirectoryEntry(const QString &folder, const std::function<bool(QByteArrayView)> &wanted,
                                     const std::function<void(QByteArrayView, bool)> &sink) override
    {
        // Counting per folder lets the start tests prove the given folder was scanned exactly once
        // and the remembered one never.
        ++scans[folder];
        // The real enumeration still runs, so the windows get real entries.
        return LinuxPlatform::forEachWantedDirectoryEntry(folder, wanted, sink);
    }
    // Keyed by the folder path the scan passes; operator[] above creates a zero count on first
    // use, and count() below checks a folder without creating one.
    std::map<QString, int> scans;
};

// Each test starts and ends with the folder korvanta() names removed, so no state of another test
// or run carries over.
class CommandLineStart : public ::testing::Test {
protected:
    void SetUp() override { QDir(korvanta()).removeRecursively(); }
    void TearDown() override { QDir(korvanta()).removeRecursively(); }
    static QString korvanta() { return TestEnvironment::instance().configHome + QStringLiteral("/Korvanta"); }
    // Writes the settings file the program reads, creating its folder first; the ASSERT_TRUE
    // returns from this helper only, not from the test calling it.
    static void writeSettings(const QByteArray &text)
    {
        const QString path = settingsFilePath(TestEnvironment::instance().configHome);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Reads Last/Open back from the same INI file; an absent key gives an empty string.
    static QString lastFolderSaved()
    {
        return QSettings(settingsFilePath(TestEnvironment::instance().configHome), QSettings::IniFormat)
            .value(QStringLiteral("Last/Open"))
            .toString();
    }
    // A folder of three Debian fonts and a text file.
    static QString fontFolder()
    {
        // The three fonts are copied into a fresh folder beside an empty text file, so a scan of
        // it should list three entries and skip the text file.
        const QString folder = TestEnvironment::makeFolder(QStringLiteral("command-line"));
        for (const char *name : {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf"})
            QFile::copy(debianFont(QString::fromLatin1(name)), folder + QLatin1Char('/') + QLatin1String(name));
        QFile text(folder + QStringLiteral("/notes.txt"));
        // Opening for writing creates the empty file; it closes when text leaves scope.
        text.open(QIODevice::WriteOnly);
        return folder;
    }
    // Collects the paths of the selected rows and sorts them, so comparisons do not depend on the
    // order of selection.
    static QStringList selectedEntries(TyposcopeWindows &w)
    {
        QStringList selected;
        for (const QModelIndex &index : w.mainForm.fontbox->selectionModel()->selectedIndexes())
            selected << w.mainForm.fontbox->entries().entry(index.row());
        selected.sort();
        return selected;
    }
};

} // namespace

// Runs twice, with the open-last-folder option off and then on with a last folder pointing
// elsewhere; in both the folder from the command line must be the one opened.
TEST_F(CommandLineStart, AFolderReplacesTheStartFolderWhateverOpenLastFolderSays)
{
    const QString folder = fontFolder();
    const QString other = TestEnvironment::instance().interfaceFonts;
    // The second text enables Open and names the interface fonts folder as the last one, which
    // must then never be scanned.
    for (const QByteArray &settings :
         {QByteArray("[Settings]\nOpen=0\n"), "[Settings]\nOpen=1\n[Last]\nOpen=" + other.toUtf8() + "\n"}) {
        SCOPED_TRACE(settings.toStdString());
        writeSettings(settings);
        // A fresh platform for each pass, so the scan counts start at zero.
        ScanCountingPlatform platform;
        {
            // A folder with no files and no messages, as resolveStartPaths gives for a single
            // folder argument.
            TyposcopeWindows windows(platform, StartRequest{folder, {}, {}});
            windows.show();
            // Lets the start scan run before the checks.
            QApplication::processEvents();
            EXPECT_EQ(windows.mainForm.CurrentFolder(), folder);
            EXPECT_EQ(windows.mainForm.fontbox->count(), 3);
            // The title starts with the folder, three spaces and the count 3.
            EXPECT_TRUE(windows.mainForm.windowTitle().startsWith(folder + QStringLiteral("   3 ")));
            // The option itself is kept as it was for the next start.
            EXPECT_EQ(windows.options.Cbopen->isChecked(), settings.contains("Open=1"));
            // Closing the main form is what stores the last folder checked below.
            windows.mainForm.close();
        }
        // Checked after the windows are gone: one scan of the given folder and none of the
        // remembered one.
        EXPECT_EQ(platform.scans[folder], 1);
        EXPECT_EQ(platform.scans.count(other), 0u);
        EXPECT_EQ(lastFolderSaved(), folder);
    }
}

TEST_F(CommandLineStart, FontFilesAreSelectedWithTheCaretOnTheFirst)
{
    const QString folder = fontFolder();
    const QString serif = folder + QStringLiteral("/DejaVuSerif.ttf");
    const QString mono = folder + QStringLiteral("/DejaVuSansMono.ttf");
    LinuxPlatform platform;
    // The files are given mono first; both lie in the folder the request opens.
    TyposcopeWindows windows(platform, StartRequest{folder, {mono, serif}, {}});
    windows.show();
    QApplication::processEvents();
    SamplesList *list = windows.mainForm.fontbox;
    ASSERT_EQ(list->count(), 3);
    // Sorted, mono comes before serif, matching the sorted selection.
    EXPECT_EQ(selectedEntries(windows), (QStringList{mono, serif}));
    // The caret goes to the first file of the request, not to the first selected row in list
    // order.
    EXPECT_EQ(list->entries().entry(list->caretIndex()), mono);
    windows.mainForm.close();
}

// ------------------------------------------------------------ the real program

namespace {

// The built program in a private home, on the offscreen platform.
struct ProgramRun {
    // HOME and the XDG config and data homes point into a fresh folder, so the settings and the
    // default fonts folder are private to this run, and the offscreen platform lets it start
    // without a display.
    explicit ProgramRun(const QStringList &arguments)
    {
        home = TestEnvironment::makeFolder(QStringLiteral("program-home"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        // TYPOSCOPE_PROGRAM_PATH is a string literal macro holding the built program's path.
        process.start(QStringLiteral(TYPOSCOPE_PROGRAM_PATH), arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
    }
    // A program still running when the run goes out of scope is killed, so a failed test leaves no
    // process behind.
    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // Standard error once it holds text, or whatever came within the time.
    QString waitForError(const QString &text, int milliseconds = 30000)
    {
        // Reads standard error in waits of up to 200 ms, appending to error, until the text
        // appears, time runs out or the process stops; text read earlier is kept across calls.
        // With a limit of 0 the loop never runs and only what was read before comes back.
        QElapsedTimer timer;
        timer.start();
        while (!error.contains(text) && timer.elapsed() < milliseconds && process.state() == QProcess::Running) {
            process.waitForReadyRead(200);
            error += QString::fromLocal8Bit(process.readAllStandardError());
        }
        return error;
    }
    QString home;
    QProcess process;
    QString error;
};

} // namespace

namespace {

// Whether the process handles SIGTERM yet (bit 15 of its caught-signal mask):
// from then on a termination request closes it as its close box does.
bool catchesTermination(qint64 pid)
{
    // A missing status file, as for a process already gone, gives false.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// Closes the program as a session end would, once it listens for that.
void closeByTermination(ProgramRun &run)
{
    // Polls every 20 ms for up to 30 s; a termination sent before the handler exists would end the
    // program by the default action instead of closing it.
    QElapsedTimer timer;
    timer.start();
    while (!catchesTermination(run.process.processId()) && timer.elapsed() < 30000 &&
           run.process.state() == QProcess::Running)
        QThread::msleep(20);
    // Fails here if the handler never appeared or the program stopped first.
    ASSERT_TRUE(catchesTermination(run.process.processId()));
    run.process.terminate();
    ASSERT_TRUE(run.process.waitForFinished(30000));
    // A normal exit with code 0 shows the signal was handled as a close, not as a kill.
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
}

} // namespace

TEST(CommandLineProgram, VersionAndHelpNeedNoDisplay)
{
    for (const char *option : {"--version", "--help"}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With the platform and display variables removed a program needing a window system would
        // fail, so these options must print and exit before creating one.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TYPOSCOPE_PROGRAM_PATH), {QString::fromLatin1(option)});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0);
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        // --version gives the fixed version line, --help the same text the function builds.
        EXPECT_EQ(output,
                  QByteArrayView(option) == "--version" ? QStringLiteral("Typoscope 3.0.1\n") : commandLineHelpText());
    }
}

TEST(CommandLineProgram, AnUnknownOptionEndsWithAMessage)
{
    QProcess process;
    process.start(QStringLiteral(TYPOSCOPE_PROGRAM_PATH), {QStringLiteral("--frobnicate")});
    ASSERT_TRUE(process.waitForFinished(30000));
    // Exit code 1, with the same message parseCommandLine builds, on standard error.
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().startsWith("typoscope: Unknown option 'frobnicate'."));
}

TEST(CommandLineProgram, AMissingPathIsReportedAndTheProgramStartsAsUsual)
{
    ProgramRun run({QStringLiteral("/nowhere/at/all.ttf")});
    // Waits until the file name shows up on standard error.
    const QString error = run.waitForError(QStringLiteral("all.ttf"));
    EXPECT_TRUE(error.contains(QStringLiteral("typoscope: \"/nowhere/at/all.ttf\": no such file or folder\n")))
        << error.toStdString();
    // waitForFinished returning false within 1.5 s means the program kept running after the
    // report.
    EXPECT_FALSE(run.process.waitForFinished(1500)) << "the program ended: " << error.toStdString();
    // The usual start of a new user: the Fonts folder.
    closeByTermination(run);
    // With no usable path the program opens the fonts folder under the data home ProgramRun set,
    // and the close stores it as Last/Open.
    const QSettings settings(settingsFilePath(run.home + QStringLiteral("/.config")), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Last/Open")).toString(), run.home + QStringLiteral("/.local/share/fonts"));
}

TEST(CommandLineProgram, AFolderOrFontFilesOpenTheirFolderAndItIsTheLastFolderAtClose)
{
    // The folder holding the system DejaVu fonts serves as the folder argument and as the folder
    // of the two font files.
    const QString dejavu = QFileInfo(debianFont(QStringLiteral("DejaVuSans.ttf"))).path();
    for (const QStringList &arguments :
         {QStringList{dejavu},
          QStringList{dejavu + QStringLiteral("/DejaVuSans.ttf"), dejavu + QStringLiteral("/DejaVuSerif.ttf")}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        ProgramRun run(arguments);
        // A termination request closes the window the usual way: the settings are written.
        closeByTermination(run);
        // A limit of 0 skips the wait loop; what remains on standard error after exit is read too,
        // and none of it may be a typoscope message.
        const QString error = run.waitForError(QStringLiteral("typoscope:"), 0) +
                              QString::fromLocal8Bit(run.process.readAllStandardError());
        EXPECT_FALSE(error.contains(QStringLiteral("typoscope:"))) << error.toStdString();
        const QSettings settings(settingsFilePath(run.home + QStringLiteral("/.config")), QSettings::IniFormat);
        // A folder and files of that folder both leave the folder as the last one.
        EXPECT_EQ(settings.value(QStringLiteral("Last/Open")).toString(), dejavu);
    }
}

/*
 * Tests the settings stack from raw INI bytes up to whole program runs. IniFile parses bytes into
 * an editable image that rewrites only what changes; IniStorage ties such an image to one path,
 * reloading before reads and writing after each write. FormStorage and the placement helpers move
 * window geometry through that storage. ProgramSettings combines the file with a registry for the
 * main-window, options and close steps. Run tests close the settings' scope before checking the
 * disk, so every write the settings make during their life has happened by then.
 */
#include "app/IniFile.h"
#include "app/IniStorage.h"
#include "app/ProgramSettings.h"
#include "app/WindowPlacement.h"
#include "support/MemoryRegistry.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <gtest/gtest.h>

using namespace typoscope;
using test::MemoryRegistry;

namespace {

// A file that cannot be opened reads as an empty array, so "missing" and "empty" compare equal in
// the checks.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, because most tests write into a fresh folder. A failed ASSERT
// here returns only from this helper, not from the calling test.
void writeBytes(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

// The settings path inside a new test folder. The file sits in a subfolder that does not exist
// yet, so a write must create it.
QString settingsPathIn(const QString &hint)
{
    return settingsFilePath(test::TestEnvironment::makeFolder(hint));
}

// Passed to readAtOptionsCreation as the test for whether the stored last folder still exists.
bool isDirectory(const QString &path)
{
    return QFileInfo(path).isDir();
}

// The registry key, under the current user, that holds the sample text.
const QString kSampleKey = kProgramKeyPath;

// Returns a marker instead of an empty string when the key is absent, so "never written" differs
// from "written empty".
QString storedSampleText(const MemoryRegistry &registry)
{
    const auto *values = registry.key(RegistryRoot::CurrentUser, kSampleKey);
    return values ? values->value(QStringLiteral("Sampletext")) : QStringLiteral("<no key>");
}

// One run of the program as the settings see it: creation reads, the
// placement save, the close handler's writes, the final write.
struct Run {
    std::optional<ClosingSettings> close; // nullopt: ended through AppException
    FormPlacement placement;
};

// Builds the close-time values a run would write if the user changed nothing: folders and font
// names from the main window, everything else from the options, with the start folder as the
// selected one. Tests then override single fields.
ClosingSettings closingFrom(const MainWindowSettings &main, const OptionsSettings &options)
{
    ClosingSettings c;
    c.favoriteFolders = main.favoriteFolders;
    c.selectedFolder = options.startFolder;
    c.fontNames = main.fontNames;
    c.save = options.save;
    c.open = options.open;
    c.minimize = options.minimize;
    c.splash = options.splash;
    c.sampleSize = options.sampleSize;
    c.sampleText = options.sampleText;
    return c;
}

} // namespace

// ---------------------------------------------------------------- INI image

TEST(SettingsIniFile, AwkwardNamesAndValuesReadBackWholeAndInjectNothing)
{
    struct Case {
        QString key;
        QString value;
        bool plain; // written exactly as given
    };
    // U+2028 is the Unicode line separator, which some line splitters treat as a line break.
    const QString ls = QString(QChar(0x2028));
    // Rows cover line breaks, CR, '=', brackets, comment marks, edge spaces, quotes, an empty key,
    // tabs, backslashes, a control byte, lone surrogates and one valid astral character. Only rows
    // marked plain are compared byte for byte; the rest must simply read back unchanged.
    const Case cases[] = {
        {QStringLiteral("/home/u/fonts"), QStringLiteral("0"), true},
        {QStringLiteral("C:\\Fonts\\new"), QStringLiteral("a=b;c # d"), true},
        {QStringLiteral("/home/ü/シ"), QStringLiteral("plain \\n stays"), true},
        {QStringLiteral("/home/u/My\nFonts\n[Settings]\nSave=1"), QStringLiteral("0"), false},
        {QStringLiteral("Open"), QStringLiteral("/tmp/x\n[Settings]\nSave=1"), false},
        {QStringLiteral("Open"), QStringLiteral("cr\rlf\r\nend"), false},
        {QStringLiteral("/a=b"), QStringLiteral("1"), false},
        {QStringLiteral("[Settings]"), QStringLiteral("1"), false},
        {QStringLiteral("; not a comment"), QStringLiteral("1"), false},
        {QStringLiteral("#hash"), QStringLiteral("1"), false},
        {QStringLiteral(" lead"), QStringLiteral("trail "), false},
        {QStringLiteral("\"quoted\""), QStringLiteral("\"q"), false},
        {QString(), QStringLiteral("empty key"), false},
        {QStringLiteral("sep") + ls + QStringLiteral("x"), QStringLiteral("tab\there"), false},
        {QStringLiteral("esc"), QStringLiteral("\\\"\\u0041\"\x01"), false},
        // A folder whose name is not UTF-8 keeps each invalid byte as a lone
        // surrogate; UTF-8 cannot hold one, so it is escaped (a pair is not).
        {QStringLiteral("/home/caf") + QChar(0xDCE9), QStringLiteral("1"), false},
        {QStringLiteral("x"), QString(QChar(0xD800)) + QStringLiteral("y") + QChar(0xDC00), false},
        {QStringLiteral("/home/\U0001F600"), QStringLiteral("\U0001F600"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " = " + c.value.toStdString());
        IniFile ini;
        ini.writeString(QStringLiteral("S"), c.key, c.value);
        const QByteArray data = ini.toData();
        // Exactly two newlines means the key and value stayed on one line. No embedded break
        // turned into a new key or section.
        EXPECT_EQ(data.count('\n'), 2) << data.constData(); // header and one line
        if (c.plain) {
            // Plain text is stored verbatim as UTF-8 with no quoting, e.g.
            // "[S]\n/home/u/fonts=0\n".
            EXPECT_EQ(data, "[S]\n" + (c.key + u'=' + c.value).toUtf8() + '\n');
        }

        IniFile back;
        back.loadFromData(data);
        // The escaped key must come back as exactly one key, spelled as given.
        EXPECT_EQ(back.keys(QStringLiteral("S")), QStringList{c.key});
        EXPECT_EQ(back.readString(QStringLiteral("S"), c.key, QStringLiteral("<missing>")), c.value);
        // Guards against the "[Settings]" text in keys or values having become a real section.
        EXPECT_FALSE(back.sectionExists(QStringLiteral("Settings")));
        // Reloading and reserialising must give the same bytes, so escaping is stable across
        // repeated runs.
        EXPECT_EQ(back.toData(), data);
    }
}

TEST(SettingsIniFile, GarbageDuplicatesAndForeignBytesSurviveARewrite)
{
    // Contains a comment, a stray line before any section, a line without '=', a duplicate key
    // padded with spaces, an empty key, a broken header, bytes that are not UTF-8, a blank line
    // and a second section whose name differs only in case.
    const QByteArray original = "; edited by hand\n"
                                "stray line before any section\n"
                                "[MainForm]\n"
                                "Splash=0\n"
                                "this line has no equals sign\n"
                                "  Splash = 1  \n"
                                "=no key\n"
                                "[Folders]\n"
                                "/fonts/a=0\n"
                                "[Broken header\n"
                                "/fonts/b = 1\n"
                                "/fonts/\xff\xfe=2\n"
                                "\n"
                                "[mainform]\n"
                                "Extra = kept \n";
    IniFile ini;
    ini.loadFromData(original);

    // The file has Splash=0 and then Splash = 1. The result is false despite a default of true, so
    // the first entry is the one read.
    EXPECT_FALSE(ini.readBool(QStringLiteral("MainForm"), QStringLiteral("Splash"), true)); // first wins
    // Lookup ignores case, and the spaces around "kept" are trimmed from the value.
    EXPECT_EQ(ini.readString(QStringLiteral("MAINFORM"), QStringLiteral("extra"), QString()), QStringLiteral("kept"));
    // Only the first two keys are checked; the line "[Broken header" has no '=' and does not
    // appear among them.
    EXPECT_EQ(ini.keys(QStringLiteral("Folders")).mid(0, 2),
              (QStringList{QStringLiteral("/fonts/a"), QStringLiteral("/fonts/b")}));
    // Both spellings of the section answer as one. The duplicate Splash is listed once, and the
    // lines without a usable key are skipped.
    EXPECT_EQ(ini.keys(QStringLiteral("mainform")), (QStringList{QStringLiteral("Splash"), QStringLiteral("Extra")}));

    // Changes only the first Splash line, the one that was read.
    ini.writeBool(QStringLiteral("MainForm"), QStringLiteral("Splash"), true);
    // Writing the value already read leaves the padded " Extra = kept " line byte-identical.
    ini.writeString(QStringLiteral("mainform"), QStringLiteral("Extra"),
                    QStringLiteral("kept")); // unchanged
    // An unknown section is appended at the end, after a blank line.
    ini.writeInteger(QStringLiteral("Font"), QStringLiteral("SliderFont_Value"), 35);

    // Everything else, including comments, garbage and foreign bytes, must survive the rewrite
    // unchanged.
    QByteArray expected = original;
    expected.replace("Splash=0\n", "Splash=1\n");
    expected += "\n[Font]\nSliderFont_Value=35\n";
    EXPECT_EQ(ini.toData(), expected);

    // A new key of an existing section goes after its last line, not after
    // the blank line that separates it from the next section.
    ini.writeString(QStringLiteral("Folders"), QStringLiteral("/fonts/c"), QStringLiteral("3"));
    // The new key lands directly after the line with the foreign bytes, before the blank line and
    // the next header.
    EXPECT_TRUE(ini.toData().contains("/fonts/\xff\xfe=2\n/fonts/c=3\n\n[mainform]"));
}

TEST(SettingsIniFile, IntegersAndBooleansFollowTheOldReadersRules)
{
    struct Case {
        const char *text;
        int expected; // -12345: the default
    };
    // Decimal with edge spaces and hex with either prefix case are read. Hex up to 32 bits wraps
    // to signed, so 0xFFFFFFFF gives -1. Trailing text, decimal overflow, fractions and 33-bit hex
    // give the default.
    const Case cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"0x10", 16},
        {"0X1f", 31},
        {"0xFFFFFFFF", -1},
        {"0x7fffffff", 2147483647},
        {"0x", -12345},
        {"0x1G", -12345},
        {"0x-1", -12345},
        {"12abc", -12345},
        {"abc", -12345},
        {"", -12345},
        {"99999999999", -12345},
        {"1.5", -12345},
        {"0x100000000", -12345},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        IniFile ini;
        ini.loadFromData(QByteArray("[S]\nI=") + c.text + "\n");
        // Section and key are looked up in lower case against "S" and "I", which again tests
        // case-insensitive lookup.
        EXPECT_EQ(ini.readInteger(QStringLiteral("s"), QStringLiteral("i"), -12345), c.expected);
        // A boolean is an integer: non-zero is true, anything unreadable the default.
        const bool readable = c.expected != -12345;
        // Two different defaults separate "read as false" from "unreadable": for "abc" the first
        // call gives true, the second false.
        EXPECT_EQ(ini.readBool(QStringLiteral("S"), QStringLiteral("I"), true), readable ? c.expected != 0 : true);
        EXPECT_EQ(ini.readBool(QStringLiteral("S"), QStringLiteral("I"), false), readable ? c.expected != 0 : false);
    }
    IniFile ini;
    ini.writeBool(QStringLiteral("S"), QStringLiteral("T"), true);
    ini.writeBool(QStringLiteral("S"), QStringLiteral("F"), false);
    ini.writeInteger(QStringLiteral("S"), QStringLiteral("N"), -20);
    // Booleans are written as 1 or 0, integers in decimal, and keys in the order they were first
    // written.
    EXPECT_EQ(ini.toData(), "[S]\nT=1\nF=0\nN=-20\n");
}

TEST(SettingsIniFile, SectionsAndKeysIgnoreLetterCase)
{
    IniFile ini;
    ini.loadFromData("[MainForm]\nSplash=1\n[Folders]\n/Fonts/A=0\n/fonts/b=1\n");
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("MAINFORM")));
    EXPECT_TRUE(ini.readBool(QStringLiteral("mainform"), QStringLiteral("SPLASH"), false));
    // Writing through other spellings keeps the stored spelling of both section and key.
    ini.writeBool(QStringLiteral("MAINFORM"), QStringLiteral("splash"), false);
    ini.writeString(QStringLiteral("folders"), QStringLiteral("/FONTS/a"), QStringLiteral("5"));
    EXPECT_EQ(ini.toData(), "[MainForm]\nSplash=0\n[Folders]\n/Fonts/A=5\n/fonts/b=1\n");
    // Erasing removes the header and every line of the section.
    ini.eraseSection(QStringLiteral("FOLDERS"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Folders")));
    EXPECT_EQ(ini.toData(), "[MainForm]\nSplash=0\n");
}

// ------------------------------------------------------------------ the file

TEST(SettingsFile, WriteCreatesFoldersReplacesAtomicallyAndKeepsPermissions)
{
    const QString path = settingsPathIn(QStringLiteral("perm"));
    // The file's folder must not exist yet, so the write below has to create it.
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
    IniFile ini;
    // A missing file is not a failure; it loads as an empty image.
    EXPECT_TRUE(ini.load(path)); // missing: empty image
    ini.writeString(QStringLiteral("Last"), QStringLiteral("Open"), QStringLiteral("/x"));
    ASSERT_TRUE(ini.write(path));
    EXPECT_EQ(readBytes(path), "[Last]\nOpen=/x\n");

    // The mode is set by hand so the check below shows that replacing the file keeps it rather
    // than taking a default mode.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, mode));
    ini.writeString(QStringLiteral("Last"), QStringLiteral("Open"), QStringLiteral("/y"));
    ASSERT_TRUE(ini.write(path));
    EXPECT_EQ(readBytes(path), "[Last]\nOpen=/y\n");
    // The mask keeps the owner, group and other bits and drops the Qt "user" bits, which depend on
    // who runs the test.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, mode & 0x7077);
    // Nothing left behind by the replacement.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("Tscsettings.ini")});
}

TEST(SettingsFile, ReadOnlyFileIsReadAndNeverWritten)
{
    const QString path = settingsPathIn(QStringLiteral("readonly"));
    const QByteArray original = "[Settings]\nSave=1\n[Font]\nSliderFont_Value=12\n";
    writeBytes(path, original);
    // The file is made read-only for everyone, including its owner.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    MemoryRegistry registry;
    {
        ProgramSettings settings(registry, path);
        settings.readAtMainWindowCreation();
        const OptionsSettings options = settings.readAtOptionsCreation(QStringLiteral("/nonexistent"), isDirectory);
        // Save=1 is still read from the read-only file.
        EXPECT_TRUE(options.save);
        // SliderFont_Value feeds the sample size.
        EXPECT_EQ(options.sampleSize, 12);
        settings.savePlacement(FormPlacement{});
        ClosingSettings close = closingFrom({}, options);
        // A changed size gives the close step something to write.
        close.sampleSize = 40;
        settings.writeAtClose(close);
    }
    // After a placement save, the close writes and the end of the settings' life, the bytes and
    // the mode are unchanged.
    EXPECT_EQ(readBytes(path), original);
    EXPECT_EQ(QFile::permissions(path) & 0x7077, (QFileDevice::ReadOwner | QFileDevice::ReadGroup) & 0x7077);
}

TEST(SettingsFile, OversizedFileIsReadAsFarAsItGoesAndNotLost)
{
    const QString path = settingsPathIn(QStringLiteral("huge"));
    QByteArray data = "[Settings]\nSave=1\n[Junk]\n";
    const QByteArray line = "garbage garbage garbage garbage garbage garbage garbage garbage\n";
    // Grows the data until it is just past the limit, so the Font section below lies beyond it.
    while (data.size() <= IniFile::kMaxFileSize)
        data += line;
    data += "[Font]\nSliderFont_Value=30\n";
    writeBytes(path, data);

    IniFile ini;
    // A partial read reports false, and isComplete records that the image is not the whole file.
    EXPECT_FALSE(ini.load(path));
    EXPECT_FALSE(ini.isComplete());
    // Keys before the limit are still available.
    EXPECT_TRUE(ini.readBool(QStringLiteral("Settings"), QStringLiteral("Save"), false));
    // The key beyond the limit was never read, so the default 20 comes back.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Font"), QStringLiteral("SliderFont_Value"), 20), 20);
    ini.writeBool(QStringLiteral("Settings"), QStringLiteral("Save"), false);
    // Writing a partial image would drop everything past the limit, so the write is refused and
    // the size stays the same.
    EXPECT_FALSE(ini.write(path));
    EXPECT_EQ(QFileInfo(path).size(), data.size());
}

TEST(SettingsFile, FolderInPlaceOfTheFileGivesDefaultsAndStaysAFolder)
{
    const QString path = settingsPathIn(QStringLiteral("dir"));
    ASSERT_TRUE(QDir().mkpath(path));
    MemoryRegistry registry;
    {
        ProgramSettings settings(registry, path);
        // Nothing can be read from a folder, so the defaults apply, e.g. the splash screen shows.
        EXPECT_TRUE(settings.readAtMainWindowCreation().showSplash);
        settings.writeAtClose(ClosingSettings{});
    }
    // The close step must not replace the folder with a file.
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// --------------------------------------------------------- storage layer

TEST(SettingsStorage, ReloadsBeforeEachAccessAndFlushesAfterEachWrite)
{
    const QString path = settingsPathIn(QStringLiteral("storage"));
    writeBytes(path, "[MainForm]\nA=1\nB=yes\nC=N\n");
    IniStorage storage(path);
    // Changed after the storage was built, so the image and the file now differ.
    writeBytes(path, "[MainForm]\nA=2\nB=yes\nC=N\n"); // changed behind its back

    // The image still holds what was loaded at construction.
    EXPECT_EQ(storage.image().readInteger(QStringLiteral("MainForm"), QStringLiteral("A"), 0), 1);
    // The storage's own read reloads first and sees the new value.
    EXPECT_EQ(storage.readInteger(QStringLiteral("MainForm"), QStringLiteral("A"), 0), 2);
    // Unlike IniFile::readBool, readBoolean accepts "yes" as true and "N" as false.
    EXPECT_TRUE(storage.readBoolean(QStringLiteral("MainForm"), QStringLiteral("B"), false));
    EXPECT_FALSE(storage.readBoolean(QStringLiteral("MainForm"), QStringLiteral("C"), true));
    // The reload also refreshed the image, but its integer-based readBool cannot read "yes" and
    // returns the default.
    EXPECT_FALSE(storage.image().readBool(QStringLiteral("MainForm"), QStringLiteral("B"), false));

    storage.writeInteger(QStringLiteral("MainForm"), QStringLiteral("A"), 3);
    // A storage write reaches the disk at once.
    EXPECT_EQ(readBytes(path), "[MainForm]\nA=3\nB=yes\nC=N\n");

    // A write straight into the image waits for the final write.
    storage.image().writeInteger(QStringLiteral("MainForm"), QStringLiteral("D"), 4);
    EXPECT_EQ(readBytes(path), "[MainForm]\nA=3\nB=yes\nC=N\n");
    storage.finalWrite();
    // finalWrite flushes changes made directly in the image.
    EXPECT_EQ(readBytes(path), "[MainForm]\nA=3\nB=yes\nC=N\nD=4\n");
}

TEST(SettingsStorage, PlacementRoundTripsAndUnreadableKeysFallBack)
{
    const QString path = settingsPathIn(QStringLiteral("placement"));
    IniStorage storage(path);
    FormStorage formstorage(storage);
    // An empty file holds no placement, so there is nothing to restore.
    EXPECT_FALSE(formstorage.restore().has_value());

    FormPlacement saved;
    saved.showCmd = FormPlacement::Minimized;
    saved.flags = FormPlacement::RestoreToMaximized;
    saved.pixelsPerInch = 120;
    // Stored as left, top, right, bottom, so 10,20 with size 700x500 becomes 10,20,710,520 below.
    saved.setNormalRect(QRect(10, 20, 700, 500));
    saved.backgroundIndex = 3;
    saved.foregroundIndex = 12;
    formstorage.save(saved);
    // Minimized is written as 2 and RestoreToMaximized as 2; an unset min/max position is written
    // as -1s.
    EXPECT_EQ(readBytes(path), "[MainForm]\nFormVersion=0\nShowCmd=2\nFlags=2\nPixelsPerInch=120\n"
                               "MinMaxPos=-1,-1,-1,-1\nNormPos=10,20,710,520\n"
                               "fontboxcolors_BackgroundIndex=3\nfontboxcolors_ForegroundIndex=12\n");

    const auto restored = formstorage.restore();
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->normalRect(), QRect(10, 20, 700, 500));
    // A minimised window flagged to restore maximised reports that it opens maximised.
    EXPECT_TRUE(restored->opensMaximized());
    EXPECT_EQ(restored->backgroundIndex, 3);
    EXPECT_EQ(restored->foregroundIndex, 12);

    // A non-numeric NormPos part and color indexes 99 and -1 are each rejected on their own,
    // without discarding the rest.
    writeBytes(path, "[MainForm]\nFormVersion=0\nShowCmd=1\nNormPos=1,2,x,4\n"
                     "fontboxcolors_BackgroundIndex=99\nfontboxcolors_ForegroundIndex=-1\n");
    const auto broken = formstorage.restore();
    ASSERT_TRUE(broken.has_value());
    EXPECT_FALSE(broken->hasNormalRect);
    EXPECT_FALSE(broken->opensMaximized());
    // 15 and 0 are the same indexes a fresh placement writes, as the first-run test shows.
    EXPECT_EQ(broken->backgroundIndex, 15);
    EXPECT_EQ(broken->foregroundIndex, 0);

    // A negative FormVersion rejects the whole placement, even with a valid NormPos.
    writeBytes(path, "[MainForm]\nFormVersion=-1\nNormPos=1,2,3,4\n");
    EXPECT_FALSE(formstorage.restore().has_value());
}

TEST(SettingsStorage, WindowPlacementComesBackOnScreen)
{
    QMainWindow window;
    FormPlacement placement;
    placement.setNormalRect(QRect(60, 50, 400, 300));
    // The placement is applied before the window is shown.
    applyPlacement(window, placement);
    window.show();
    EXPECT_FALSE(window.isMaximized());
    // The two numbers are carried into the color indexes; the first becomes backgroundIndex.
    FormPlacement captured = capturePlacement(window, 7, 1);
    EXPECT_EQ(captured.showCmd, FormPlacement::Normal);
    EXPECT_EQ(captured.normalRect(), QRect(60, 50, 400, 300));
    EXPECT_EQ(captured.backgroundIndex, 7);

    placement.showCmd = FormPlacement::Maximized;
    applyPlacement(window, placement);
    EXPECT_TRUE(window.isMaximized());
    captured = capturePlacement(window, 7, 1);
    EXPECT_EQ(captured.showCmd, FormPlacement::Maximized);
    // A maximised window still reports the normal rect it returns to.
    EXPECT_EQ(captured.normalRect(), QRect(60, 50, 400, 300));

    // Stored on a screen that is gone: it comes back on the primary screen.
    placement.showCmd = FormPlacement::Minimized;
    // Far outside any normal desktop, standing in a screen that no longer exists.
    placement.setNormalRect(QRect(50000, 40000, 400, 300));
    applyPlacement(window, placement);
    // Minimized is not restored as minimised.
    EXPECT_FALSE(window.isMinimized());
    // The window is moved so that it fits entirely on the primary screen.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(window.geometry()));
}

// ------------------------------------------------------ a run of the program

TEST(SettingsRun, FirstRunUsesDefaultsAndWritesEveryKeyAtClose)
{
    const QString path = settingsPathIn(QStringLiteral("first"));
    // The fonts folder is the fallback start folder when no usable last folder is stored.
    const QString fonts = test::TestEnvironment::instance().fontsFolder;
    MemoryRegistry registry;
    {
        ProgramSettings settings(registry, path);
        const MainWindowSettings main = settings.readAtMainWindowCreation();
        EXPECT_EQ(main.storedSampleText, kDefaultSampleText);
        EXPECT_TRUE(main.showSplash);
        EXPECT_TRUE(main.favoriteFolders.isEmpty());
        EXPECT_FALSE(main.fontNames);
        const OptionsSettings options = settings.readAtOptionsCreation(fonts, isDirectory);
        EXPECT_TRUE(options.open);
        EXPECT_FALSE(options.save);
        EXPECT_FALSE(options.minimize);
        EXPECT_TRUE(options.splash);
        EXPECT_EQ(options.startFolder, fonts);
        EXPECT_EQ(options.sampleText, kDefaultSampleText);
        EXPECT_EQ(options.sampleSize, 20);
        EXPECT_FALSE(settings.readPlacement().has_value());
        // Reads alone never create the file.
        EXPECT_FALSE(QFileInfo::exists(path)); // nothing is written before the close

        FormPlacement placement;
        placement.showCmd = FormPlacement::Maximized;
        // 10,20 with size 699x522 is written as NormPos=10,20,709,542.
        placement.setNormalRect(QRect(10, 20, 699, 522));
        settings.savePlacement(placement);
        settings.writeAtClose(closingFrom(main, options));
        // savePlacement already ran, so this default placement must not overwrite the maximised
        // one in the expected text.
        settings.savePlacementIfNotSaved(FormPlacement{}); // destruction: already saved
    }
    // Sections appear in the order the run first wrote them, each new one after a blank line.
    // Style=0 follows from fontNames being false. The sample text goes only to the registry.
    EXPECT_EQ(QString::fromUtf8(readBytes(path)),
              QStringLiteral("[MainForm]\nFormVersion=0\nShowCmd=3\nFlags=0\nPixelsPerInch=96\n"
                             "MinMaxPos=-1,-1,-1,-1\nNormPos=10,20,709,542\n"
                             "fontboxcolors_BackgroundIndex=15\nfontboxcolors_ForegroundIndex=0\nSplash=1\n"
                             "\n[Last]\nOpen=%1\n"
                             "\n[Text]\nStyle=0\n"
                             "\n[Settings]\nSave=0\nOpen=1\nMinimize=0\n"
                             "\n[Font]\nSliderFont_Value=20\n")
                  .arg(fonts));
    EXPECT_EQ(storedSampleText(registry), kDefaultSampleText);
}

TEST(SettingsRun, FoldersAreWrittenBackRenumberedInFileOrder)
{
    const QString path = settingsPathIn(QStringLiteral("folders"));
    // The stored numbers 7, x and 2 are ignored; only the order of the lines matters.
    writeBytes(path, "[Folders]\n/srv/fonts/b=7\n/srv/fonts/a=x\n/srv/fonts/c=2\n[Text]\nStyle=1\n");
    MemoryRegistry registry;
    {
        ProgramSettings settings(registry, path);
        const MainWindowSettings main = settings.readAtMainWindowCreation();
        EXPECT_EQ(main.favoriteFolders, (QStringList{QStringLiteral("/srv/fonts/b"), QStringLiteral("/srv/fonts/a"),
                                                     QStringLiteral("/srv/fonts/c")}));
        // Style=1 in [Text] turns font names on.
        EXPECT_TRUE(main.fontNames);
        settings.writeAtClose(closingFrom(main, settings.readAtOptionsCreation(QStringLiteral("/f"), isDirectory)));
    }
    // The old Folders section is erased and written again after [Text], numbered 0, 1, 2 in the
    // order it was read.
    EXPECT_TRUE(readBytes(path).startsWith("[Text]\nStyle=1\n\n[Folders]\n/srv/fonts/b=0\n/srv/fonts/a=1\n"
                                           "/srv/fonts/c=2\n"));
}

TEST(SettingsRun, StartFolderIsTheLastFolderWhenItStillExists)
{
    const QString fonts = test::TestEnvironment::instance().fontsFolder;
    const QString existing = test::TestEnvironment::makeFolder(QStringLiteral("last"));
    struct Case {
        QByteArray file;
        QString startFolder;
    };
    // An existing folder is used, a missing or empty one falls back to the fonts folder, and
    // Open=0 under [Settings] gives no start folder even when the folder exists.
    const Case cases[] = {
        {"[Last]\nOpen=" + existing.toUtf8() + "\n", existing},
        {"[Last]\nOpen=/no/such/folder\n", fonts},
        {"[Last]\nOpen=\n", fonts},
        {"[Settings]\nOpen=0\n[Last]\nOpen=" + existing.toUtf8() + "\n", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.constData());
        // Each case gets its own folder so no file carries over between cases.
        const QString path = settingsPathIn(QStringLiteral("start"));
        writeBytes(path, c.file);
        MemoryRegistry registry;
        ProgramSettings settings(registry, path);
        settings.readAtMainWindowCreation();
        EXPECT_EQ(settings.readAtOptionsCreation(fonts, isDirectory).startFolder, c.startFolder);
    }
}

TEST(SettingsRun, SampleTextIsStoredAlwaysButShownOnlyWhenSaveIsOn)
{
    // Letters in the size field store 0.
    EXPECT_EQ(sampleSizeFromText(QStringLiteral("abc")), 0);
    EXPECT_EQ(sampleSizeFromText(QStringLiteral("-15")), -15);

    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        const QString path = settingsPathIn(QStringLiteral("sample"));
        MemoryRegistry registry;
        {
            ProgramSettings settings(registry, path);
            const MainWindowSettings main = settings.readAtMainWindowCreation();
            ClosingSettings close =
                closingFrom(main, settings.readAtOptionsCreation(QStringLiteral("/f"), isDirectory));
            close.save = save;
            close.sampleText = QStringLiteral("Hamburgefonstiv");
            close.sampleSize = sampleSizeFromText(QStringLiteral("big"));
            settings.writeAtClose(close);
        }
        // The registry receives the sample text whether or not Save is on.
        EXPECT_EQ(storedSampleText(registry), QStringLiteral("Hamburgefonstiv"));
        EXPECT_TRUE(readBytes(path).contains("[Font]\nSliderFont_Value=0\n"));

        ProgramSettings next(registry, path);
        EXPECT_EQ(next.readAtMainWindowCreation().storedSampleText, QStringLiteral("Hamburgefonstiv"));
        const OptionsSettings options = next.readAtOptionsCreation(QStringLiteral("/f"), isDirectory);
        // The next run shows the stored text only when Save was on; otherwise it shows the
        // default.
        EXPECT_EQ(options.sampleText, save ? QStringLiteral("Hamburgefonstiv") : kDefaultSampleText);
        EXPECT_EQ(options.sampleSize, 0);
    }

    // An empty stored text never replaces the default, even with Save on.
    EXPECT_EQ(initialSampleText(true, QString()), kDefaultSampleText);
    MemoryRegistry unopenable;
    // A registry that cannot be opened gives an empty text rather than a failure.
    unopenable.failOpen = true;
    EXPECT_EQ(readStoredSampleText(unopenable), QString());
}

TEST(SettingsRun, SplashSettingSurvivesRestartsUntilTurnedOn)
{
    const QString path = settingsPathIn(QStringLiteral("splash"));
    MemoryRegistry registry;
    // Every run writes false, so each later run must read false back from the file.
    bool splash = false; // the user unchecks it in the first run
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ProgramSettings settings(registry, path);
        const MainWindowSettings main = settings.readAtMainWindowCreation();
        const OptionsSettings options = settings.readAtOptionsCreation(QStringLiteral("/f"), isDirectory);
        if (run > 0) {
            EXPECT_FALSE(main.showSplash);
            EXPECT_FALSE(options.splash);
        }
        ClosingSettings close = closingFrom(main, options);
        close.splash = splash;
        settings.writeAtClose(close);
    }
}

TEST(SettingsRun, EndingThroughAppExceptionKeepsEveryKeyButThePlacement)
{
    const QString path = settingsPathIn(QStringLiteral("exception"));
    // A hand-made file with a comment, a partial placement, hex for the size and a junk line, all
    // of which a run without close writes must leave alone.
    const QByteArray before = "; hand-made\n"
                              "[MainForm]\nSplash=0\nFormVersion=0\nShowCmd=1\nNormPos=1,2,301,202\n"
                              "[Folders]\n/srv/a=5\n/srv/b=9\n"
                              "[Last]\nOpen=/srv/a\n[Text]\nStyle=1\n"
                              "[Settings]\nSave=1\nOpen=0\nMinimize=1\n[Font]\nSliderFont_Value=0x30\n"
                              "junk that stays\n";
    writeBytes(path, before);
    MemoryRegistry registry;
    // A sample text already in the registry, which must stay because the close writes never run.
    registry.openKey(RegistryRoot::CurrentUser, kSampleKey, true)
        ->writeString(QStringLiteral("Sampletext"), QStringLiteral("Before"));
    {
        ProgramSettings settings(registry, path);
        const MainWindowSettings main = settings.readAtMainWindowCreation();
        const OptionsSettings options = settings.readAtOptionsCreation(QStringLiteral("/f"), isDirectory);
        // 0x30 is read as hex, 48.
        EXPECT_EQ(options.sampleSize, 48);
        // FormVersion=0 with a NormPos is enough for a placement to be read.
        ASSERT_TRUE(settings.readPlacement().has_value());
        // The run ends through AppException: no close writes; the window's
        // destruction saves the placement.
        FormPlacement placement;
        placement.setNormalRect(QRect(40, 30, 500, 400));
        // No savePlacement ran in this run, so this call does write.
        settings.savePlacementIfNotSaved(placement);
    }
    QByteArray expected = before;
    // NormPos is updated to 40,30,540,430, and the missing placement keys are inserted right after
    // it. The existing ShowCmd and FormVersion lines stay where they were, and Splash, the folder
    // numbers, 0x30 and the junk line are untouched.
    expected.replace("NormPos=1,2,301,202\n",
                     "NormPos=40,30,540,430\nFlags=0\nPixelsPerInch=96\nMinMaxPos=-1,-1,-1,-1\n"
                     "fontboxcolors_BackgroundIndex=15\nfontboxcolors_ForegroundIndex=0\n");
    EXPECT_EQ(readBytes(path), expected);
    // The registry keeps the old text, because no close write ran.
    EXPECT_EQ(storedSampleText(registry), QStringLiteral("Before"));
}

TEST(SettingsRun, OptionsAndPlacementOfOneRunAreThereAtTheNext)
{
    const QString path = settingsPathIn(QStringLiteral("restart"));
    const QString folder = test::TestEnvironment::makeFolder(QStringLiteral("picked"));
    MemoryRegistry registry;
    FormPlacement placement;
    placement.setNormalRect(QRect(120, 80, 640, 480));
    placement.foregroundIndex = 4;
    {
        ProgramSettings settings(registry, path);
        const MainWindowSettings main = settings.readAtMainWindowCreation();
        ClosingSettings close = closingFrom(main, settings.readAtOptionsCreation(QStringLiteral("/f"), isDirectory));
        close.sampleSize = 35;
        close.sampleText = QStringLiteral("Hamburgefonstiv");
        close.save = true;
        close.splash = false;
        close.selectedFolder = folder;
        // A folder name with a line break has to survive escaping in the file.
        close.favoriteFolders = {QStringLiteral("/home/u/My\nFonts")};
        settings.savePlacement(placement);
        settings.writeAtClose(close);
    }
    ProgramSettings settings(registry, path);
    const MainWindowSettings main = settings.readAtMainWindowCreation();
    EXPECT_FALSE(main.showSplash);
    EXPECT_EQ(main.favoriteFolders, QStringList{QStringLiteral("/home/u/My\nFonts")});
    const OptionsSettings options = settings.readAtOptionsCreation(QStringLiteral("/f"), isDirectory);
    EXPECT_EQ(options.sampleSize, 35);
    EXPECT_EQ(options.sampleText, QStringLiteral("Hamburgefonstiv"));
    // The picked folder exists, so the next run starts there.
    EXPECT_EQ(options.startFolder, folder);
    EXPECT_FALSE(options.splash);
    const auto restored = settings.readPlacement();
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->normalRect(), QRect(120, 80, 640, 480));
    // The placement saved in the first run, including its color index, returns in the second.
    EXPECT_EQ(restored->foregroundIndex, 4);
}

// ------------------------------------------------ what cannot be saved

namespace {

// Standard error while one run of the settings reads, changes and closes.
std::string stderrOfARun(const QString &path)
{
    MemoryRegistry registry;
    // Uses gtest's internal capture of stderr. The run below mirrors the read-only test, so it
    // attempts a placement save, close writes and the final write.
    testing::internal::CaptureStderr();
    {
        ProgramSettings settings(registry, path);
        settings.readAtMainWindowCreation();
        const OptionsSettings options = settings.readAtOptionsCreation(QStringLiteral("/nonexistent"), isDirectory);
        settings.savePlacement(FormPlacement{});
        ClosingSettings close = closingFrom({}, options);
        close.sampleSize = 40;
        settings.writeAtClose(close);
    }
    // Capture stops after the settings' scope has ended, so anything reported at the end of their
    // life is included.
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(SettingsFile, ASettingsFileThatCannotBeSavedIsSaidOnceWithTheReason)
{
    // Over the size limit: never written, and said once however many writes a run makes.
    const QString huge = settingsPathIn(QStringLiteral("huge-said"));
    QByteArray data = "[Settings]\nSave=1\n";
    while (data.size() <= IniFile::kMaxFileSize)
        data += "garbage garbage garbage garbage garbage garbage garbage garbage\n";
    writeBytes(huge, data);
    // Comparing the whole text shows the reason is reported exactly once, although the run
    // attempts several writes.
    EXPECT_EQ(stderrOfARun(huge), "Typoscope: the settings cannot be saved to " + huge.toStdString() +
                                      ": it is larger than 16 MB, so it was read only in part\n");
    EXPECT_EQ(readBytes(huge), data);

    // A folder that cannot be made: a file stands where it should be.
    const QString blocked = test::TestEnvironment::makeFolder(QStringLiteral("blocked"));
    // A plain file takes the name of the subfolder the settings need, so creating that folder
    // fails.
    writeBytes(blocked + QStringLiteral("/Korvanta"), "not a folder");
    const QString underFile = settingsFilePath(blocked);
    EXPECT_EQ(stderrOfARun(underFile), "Typoscope: the settings cannot be saved to " + underFile.toStdString() +
                                           ": the folder " + QFileInfo(underFile).absolutePath().toStdString() +
                                           " cannot be created\n");

    // A read-only file stays silent: loaded but never written, by rule.
    const QString readOnly = settingsPathIn(QStringLiteral("readonly-silent"));
    writeBytes(readOnly, "[Settings]\nSave=1\n");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    // A read-only file is never written, so there is nothing to report.
    EXPECT_EQ(stderrOfARun(readOnly), "");
}

TEST(SettingsFile, AFolderWeMayNotWriteInIsSaid)
{
    const QString path = settingsPathIn(QStringLiteral("locked"));
    writeBytes(path, "[Settings]\nSave=1\n");
    const QString folder = QFileInfo(path).absolutePath();
    // The owner can list and enter the folder but not create files in it, so the file can still be
    // read.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Restores write permission when the test ends, including when it is skipped or an assertion
    // fails.
    struct Unlock {
        QString folder;
        ~Unlock()
        {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    } unlock{folder};
    // Root ignores permission bits. If this probe can be created, the situation cannot be produced
    // and the test is skipped.
    QFile probe(folder + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        GTEST_SKIP() << "this user writes in any folder (root); the folder that cannot be made is tested instead";
    }
    const std::string said = stderrOfARun(path);
    // rfind with position 0 is a starts-with check; the reason after the last colon comes from the
    // system and varies.
    EXPECT_EQ(said.rfind("Typoscope: the settings cannot be saved to " + path.toStdString() +
                             ": cannot create a file in " + folder.toStdString() + ": ",
                         0),
              0u)
        << said;
    // One newline means one message for the whole run.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(readBytes(path), "[Settings]\nSave=1\n");
}

TEST(SettingsFile, StartRemovesOnlyOurOwnTemporariesOfAKilledRun)
{
    const QString path = settingsPathIn(QStringLiteral("leftovers"));
    writeBytes(path, "[Settings]\nSave=1\n");
    const QString folder = QFileInfo(path).absolutePath();
    // Eleven minutes old. Files left at the current time count as another copy that is still
    // writing.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-11 * 60);
    // Only names made from this file's name, the exact suffix and the expected length and letters,
    // that are also old enough, may be removed; everything else belongs to someone else.
    const struct {
        const char *name;
        bool old;
        bool removed;
    } files[] = {
        {"Tscsettings.ini.typoscope-Ab3dE9", true, true},      // a killed run's
        {"Tscsettings.ini.typoscope-Ab3dE9.lock", true, true}, // what a writer added to it
        {"Tscsettings.ini.typoscope-Zz9yX8", false, false},    // a second copy writing now
        {"Tscsettings.ini.backup", true, false},               // the user's own
        {"Tscsettings.ini.typoscope-backup7", true, false},    // not our length
        {"Tscsettings.ini.typoscope-Ab-dE9", true, false},     // not our letters
        {"Other.ini.typoscope-Ab3dE9", true, false},           // another file's
        {"Tscsettings.ini.AbcDef", true, false},               // Qt's own pattern: the user's as well
    };
    for (const auto &f : files) {
        const QString file = folder + QLatin1Char('/') + QLatin1String(f.name);
        writeBytes(file, "x");
        if (f.old) {
            QFile handle(file);
            ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
            // The modification time is backdated through an open handle so that age is what
            // decides.
            ASSERT_TRUE(handle.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    {
        // Building the storage is enough to trigger the cleanup.
        IniStorage storage(path);
    }
    for (const auto &f : files)
        EXPECT_EQ(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(f.name)), !f.removed) << f.name;
    // The settings file itself is not touched by the cleanup.
    EXPECT_EQ(readBytes(path), "[Settings]\nSave=1\n");
}

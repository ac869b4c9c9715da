// The installed-font table and the classification of font entries, driven by
// a registry double that holds values as the system font key would.

#include "platform/CaseFold.h"
#include "platform/Platform.h"
#include "samples/Classification.h"
#include "sources/InstalledFontTable.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <string_view>

using namespace typoscope;

namespace {

// The Fonts folder that TablePlatform reports by default; most classification paths are built on
// it.
const QString kFonts = QStringLiteral("/home/ada/.local/share/fonts");

// A system font key: values in enumeration order; a value without data
// stands for one whose data is not text.
struct RegistryValue {
    QString name;
    // std::nullopt models a value whose data is not text, which is different from empty text.
    std::optional<QString> data;
};

// The registry double records every open, its path and its creation flag, before deciding whether
// the open succeeds. It yields null when the key is inaccessible or the root is not LocalMachine.
// Every key it hands out reads and writes the double's own values vector, so a write through a key
// shows up in the next table load.
class RegistryDouble : public Registry {
public:
    std::vector<RegistryValue> values;
    bool accessible = true;
    QStringList openedPaths;
    QList<bool> openedWithCreation;

    std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const QString &path, bool createIfMissing) override
    {
        openedPaths.append(path);
        openedWithCreation.append(createIfMissing);
        if (!accessible || root != RegistryRoot::LocalMachine)
            return nullptr;
        return std::make_unique<Key>(*this);
    }

private:
    class Key : public RegistryKey {
    public:
        explicit Key(RegistryDouble &owner) : m_owner(owner) {}
        // Names come back in vector order, which stands for enumeration order, and duplicates are
        // kept.
        QStringList valueNames() override
        {
            QStringList names;
            for (const RegistryValue &value : m_owner.values)
                names.append(value.name);
            return names;
        }
        // The first case-insensitive match wins. A value without text and a missing value both
        // return std::nullopt.
        std::optional<QString> readString(const QString &name) override
        {
            for (const RegistryValue &value : m_owner.values) {
                if (value.name.compare(name, Qt::CaseInsensitive) == 0)
                    return value.data;
            }
            return std::nullopt;
        }
        // Replaces the data of the first case-insensitive match, or else appends a new value at
        // the end; it reports success in either case.
        bool writeString(const QString &name, const QString &data) override
        {
            for (RegistryValue &value : m_owner.values) {
                if (value.name.compare(name, Qt::CaseInsensitive) == 0) {
                    value.data = data;
                    return true;
                }
            }
            m_owner.values.push_back({name, data});
            return true;
        }
        bool flush() override { return true; }

    private:
        RegistryDouble &m_owner;
    };
};

// Only what the table and the classification reach: the version record, the
// registry and the Fonts folder.
class TablePlatform : public Platform {
public:
    RegistryDouble registryDouble;
    // Version 2 selects the NT fonts key and 1 the 9x key; other values open no key (see
    // PlatformIdChoosesTheKey).
    std::uint32_t platformId = 2;
    QString fontsFolder = kFonts;
    int fontsFolderQueries = 0;

    // Only the Fonts folder has a path; every other special folder is empty. The path is read at
    // each call, so a test can change fontsFolder between classifications.
    QString specialFolder(SpecialFolder folder) override
    {
        if (folder != SpecialFolder::Fonts)
            return {};
        ++fontsFolderQueries;
        return fontsFolder;
    }
    // Every file query fails, so the table and the classification can work only from the registry
    // and the path strings they are given.
    bool forEachDirectoryEntry(const QString &, const std::function<void(QByteArrayView, bool)> &) override
    {
        return false;
    }
    bool fileExists(const QString &) override { return false; }
    bool directoryExists(const QString &) override { return false; }
    std::unique_ptr<RandomAccessFile> openRegularFile(const QString &, int &errorCode) override
    {
        errorCode = 2;
        return nullptr;
    }
    bool deleteFile(const QString &) override { return false; }
    bool copyFile(const QString &, const QString &, bool) override { return false; }
    QString lastFileErrorText() override { return {}; }
    MessageAnswer messageBox(QWidget *, MessageKind, MessageButtons, const QString &, const QString &) override
    {
        return MessageAnswer::Cancel;
    }
    void beep() override {}
    bool shellExecute(ShellVerb, const QString &, const QString &) override { return false; }
    void broadcastFontChange(const QStringList &) override {}
    // The first field carries platformId; the 10 and 0 that follow do not change between tests.
    OsVersionRecord versionRecord() override { return {platformId, 10, 0}; }
    FileVersion programFileVersion() override { return {}; }
    bool isProcessElevated() override { return true; }
    Registry &registry() override { return registryDouble; }
    // Any call into the font services aborts the test process, so a passing run shows that neither
    // the table nor the classification loads a font.
    FontServices &fonts() override { std::abort(); }
};

// The key of a machine with a few fonts from the Fonts folder and a few
// installed from elsewhere, in the shapes the system writes them.
std::vector<RegistryValue> windowsStyleKey()
{
    // The entries cover the shapes the lookups must handle: a missing space before "(TrueType)", a
    // name without the suffix, a full path, two values sharing one file, a collection joined by "
    // & ", ß and Greek letters, data that is not text, empty data, an empty face, and an .otf
    // file.
    return {
        {u"Arial (TrueType)"_qs, u"ARIAL.TTF"_qs},
        {u"Arial Bold (TrueType)"_qs, u"arialbd.ttf"_qs},
        {u"Courier New(TrueType)"_qs, u"cour.ttf"_qs},
        {u"Symbolic"_qs, u"symbolic.ttf"_qs},
        {u"Outside Sans (TrueType)"_qs, u"/media/MyFonts/outside.ttf"_qs},
        {u"Other Face (TrueType)"_qs, u"shared.ttf"_qs},
        {u"Alpha & Beta (TrueType)"_qs, u"pair.ttc"_qs},
        {u"Straße Grotesk (TrueType)"_qs, u"straße.ttf"_qs},
        {u"Ελληνικά (TrueType)"_qs, u"ΕΛΛΗΝΙΚΆ.TTF"_qs},
        {u"Arial Again (TrueType)"_qs, u"ARIAL.TTF"_qs}, // two names, one file
        {u"Raw Bytes (TrueType)"_qs, std::nullopt},      // data not text
        {u"Hollow (TrueType)"_qs, u""_qs},               // empty data
        {u" (TrueType)"_qs, u"nameless.ttf"_qs},         // installed with an empty face
        {u"Wingdings (TrueType)"_qs, u"wingding.otf"_qs},
    };
}

// Every value name is kept, in order. Files skip the value without text but keep the empty data,
// and the two values naming ARIAL.TTF both appear.
TEST(RegistryTable, ReadsNamesAndTextInEnumerationOrderKeepingDuplicates)
{
    TablePlatform platform;
    platform.registryDouble.values = windowsStyleKey();
    InstalledFontTable table(platform);
    table.LoadInstalledFontTable();

    QStringList names;
    QStringList files;
    for (const RegistryValue &value : windowsStyleKey()) {
        names.append(value.name);
        if (value.data)
            files.append(*value.data);
    }
    // The value whose data is not text keeps its name and adds no data; the
    // rest of the key is still read.
    EXPECT_EQ(table.InstalledFontNames(), names);
    EXPECT_EQ(table.InstalledFontFiles(), files);
    EXPECT_EQ(table.InstalledFontFiles().count(u"ARIAL.TTF"_qs), 2);
    EXPECT_TRUE(table.InstalledFontFiles().contains(QString()));
    // Only the NT key is opened, once and without creation.
    EXPECT_EQ(platform.registryDouble.openedPaths, QStringList{kNtFontsKeyPath});
    EXPECT_EQ(platform.registryDouble.openedWithCreation, QList<bool>{false});
}

// With version 0 or 3, no key is opened at all, so the table stays empty and even a registered
// name is not found.
TEST(RegistryTable, PlatformIdChoosesTheKey)
{
    struct Case {
        std::uint32_t platformId;
        QStringList opened;
    };
    const Case cases[] = {
        {2, {kNtFontsKeyPath}},
        {1, {k9xFontsKeyPath}},
        {0, {}},
        {3, {}},
    };
    for (const Case &c : cases) {
        TablePlatform platform;
        platform.platformId = c.platformId;
        platform.registryDouble.values = windowsStyleKey();
        InstalledFontTable table(platform);
        table.LoadInstalledFontTable();
        EXPECT_EQ(platform.registryDouble.openedPaths, c.opened) << c.platformId;
        EXPECT_EQ(table.InstalledFontNames().isEmpty(), c.opened.isEmpty()) << c.platformId;
        EXPECT_EQ(table.hasName(u"Arial (TrueType)"), !c.opened.isEmpty()) << c.platformId;
    }
}

// A failed open after a good load empties both lists instead of keeping the earlier contents.
TEST(RegistryTable, KeyThatDoesNotOpenEmptiesBothListsAndEveryTestFails)
{
    TablePlatform platform;
    platform.registryDouble.values = windowsStyleKey();
    InstalledFontTable table(platform);
    table.LoadInstalledFontTable();
    ASSERT_FALSE(table.InstalledFontNames().isEmpty());

    platform.registryDouble.accessible = false;
    table.LoadInstalledFontTable();
    EXPECT_TRUE(table.InstalledFontNames().isEmpty());
    EXPECT_TRUE(table.InstalledFontFiles().isEmpty());
    EXPECT_FALSE(table.hasName(u"Arial (TrueType)"));
    EXPECT_FALSE(table.hasFile(u"arial.ttf"));
    EXPECT_EQ(ClassifyFontEntry(u"Arial"_qs, kFonts + u"/arial.ttf"_qs, table, platform), QString());
}

// Matching ignores case but compares whole strings, so "Arial" and a trailing space miss.
// "STRAßE.TTF" matches "straße.ttf", but "STRASSE.TTF" does not, so ß is not expanded to ss. An
// unaccented Greek alpha misses the accented one. The empty string matches the value whose data is
// empty.
TEST(RegistryTable, NameAndFileTestsIgnoreCaseButMatchWholeStrings)
{
    TablePlatform platform;
    platform.registryDouble.values = windowsStyleKey();
    InstalledFontTable table(platform);
    table.LoadInstalledFontTable();

    struct Case {
        QString text;
        bool name;
        bool file;
    };
    const Case cases[] = {
        {u"arial (truetype)"_qs, true, false},
        {u"ARIAL (TRUETYPE)"_qs, true, false},
        {u"Arial"_qs, false, false},
        {u"Arial (TrueType) "_qs, false, false},
        {u"arial.ttf"_qs, false, true},
        {u"Arial.TTF"_qs, false, true},
        {u"/usr/share/fonts/arial.ttf"_qs, false, false},
        {u"/media/myfonts/OUTSIDE.TTF"_qs, false, true},
        {u"outside.ttf"_qs, false, false},
        {u"ελληνικά.ttf"_qs, false, true},
        {u"STRAßE.TTF"_qs, false, true},
        {u"STRASSE.TTF"_qs, false, false},
        {u"ελληνικα (truetype)"_qs, false, false}, // an accent is not a case
        {u""_qs, false, true},                     // the value with empty data
    };
    for (const Case &c : cases) {
        EXPECT_EQ(table.hasName(c.text), c.name) << c.text.toStdString();
        EXPECT_EQ(table.hasFile(c.text), c.file) << c.text.toStdString();
    }
}

TEST(RegistryTable, ValueWrittenThroughTheKeyIsFoundAfterTheNextLoad)
{
    TablePlatform platform;
    platform.registryDouble.values = windowsStyleKey();
    InstalledFontTable table(platform);
    table.LoadInstalledFontTable();
    // The file name newface.ttf is not registered yet, so this entry starts with an empty result.
    const QString path = kFonts + u"/newface.ttf"_qs;
    EXPECT_EQ(ClassifyFontEntry(u"New Face"_qs, path, table, platform), QString());

    auto key = platform.registry().openKey(RegistryRoot::LocalMachine, kNtFontsKeyPath, false);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->writeString(u"New Face (TrueType)"_qs, u"newface.ttf"_qs));
    // The write changes the double at once, but the table keeps the values of its last load.
    EXPECT_EQ(ClassifyFontEntry(u"New Face"_qs, path, table, platform), QString()) << "a snapshot until reloaded";
    table.LoadInstalledFontTable();
    EXPECT_EQ(ClassifyFontEntry(u"New Face"_qs, path, table, platform), kInstalledSystem);
}

// The cases show that InstalledSystem needs a registered face together with either a registered
// file name in the Fonts folder itself or a registered full path. With only one of these, the
// result is InstalledAlready; with neither, or with an extension other than .ttf or .ttc in any
// case, the result is empty. Face probes add " (TrueType)", nothing, or "(TrueType)", so "Courier
// New" finds "Courier New(TrueType)". A bare file name registered for another folder does not
// match a full path. The folder comparison respects case and excludes subfolders.
TEST(ClassifyFontEntry, CasesOfTheInstalledFontTable)
{
    struct Case {
        const char16_t *face;
        QString path;
        QString expected;
        QString fontsFolder = kFonts;
    };
    const QString F = kFonts;
    const QString none;
    const Case cases[] = {
        // Face and file registered, file in the Fonts folder.
        {u"Arial", F + u"/arial.ttf"_qs, kInstalledSystem},
        {u"ARIAL", F + u"/Arial.TTF"_qs, kInstalledSystem},
        {u"arial bold", F + u"/ARIALBD.ttf"_qs, kInstalledSystem},
        // The same file elsewhere.
        {u"Arial", u"/home/ada/Downloads/arial.ttf"_qs, kInstalledAlready},
        // The Fonts folder spelled in another letter case is another folder.
        {u"Arial", u"/home/ada/.local/share/Fonts/arial.ttf"_qs, kInstalledAlready},
        {u"Arial", F + u"/sub/arial.ttf"_qs, kInstalledAlready},
        // Face registered, file not.
        {u"Arial", F + u"/arial-copy.ttf"_qs, kInstalledAlready},
        // The three name probes.
        {u"Courier New", F + u"/cour.ttf"_qs, kInstalledSystem},
        {u"Symbolic", F + u"/symbolic.ttf"_qs, kInstalledSystem},
        {u"Arial (TrueType)", u"/tmp/x.ttf"_qs, kInstalledAlready},
        // A different font under a registered file name.
        {u"Unknown Face", F + u"/shared.ttf"_qs, kInstalledAlready},
        {u"Unknown Face", u"/tmp/shared.ttf"_qs, kInstalledAlready},
        {u"Unknown Face", u"/tmp/unknown.ttf"_qs, none},
        // Registered by its full path only.
        {u"Unknown Face", u"/media/MyFonts/outside.ttf"_qs, kInstalledAlready},
        {u"Outside Sans", u"/media/MyFonts/outside.ttf"_qs, kInstalledSystem},
        {u"Outside Sans", u"/media/myfonts/OUTSIDE.TTF"_qs, kInstalledSystem},
        {u"Unknown Face", u"/tmp/outside.ttf"_qs, none},
        {u"Unknown Face", F + u"/outside.ttf"_qs, none},
        // Collections: the whole description is the face.
        {u"Alpha & Beta", F + u"/pair.ttc"_qs, kInstalledSystem},
        {u"Alpha & Beta", u"/tmp/pair.TTC"_qs, kInstalledAlready},
        {u"Alpha", F + u"/other.ttc"_qs, none},
        // Only .TTF and .TTC are classified.
        {u"Arial", F + u"/arial.otf"_qs, none},
        {u"Arial", F + u"/arial.pfm"_qs, none},
        {u"Wingdings", F + u"/wingding.otf"_qs, none},
        {u"Arial", F + u"/arial"_qs, none},
        {u"Arial", F + u"/arial.ttf.bak"_qs, none},
        {u"Arial", u"/home/ada/fonts.ttf/arial"_qs, none},
        {u"Arial", F + u"/arial.tTf"_qs, kInstalledSystem},
        // Names beyond ASCII fold their case.
        {u"STRAßE GROTESK", F + u"/Straße.TTF"_qs, kInstalledSystem},
        {u"ελληνικά", F + u"/ελληνικά.ttf"_qs, kInstalledSystem},
        {u"ΕΛΛΗΝΙΚΆ", u"/tmp/ελληνικά.ttf"_qs, kInstalledAlready},
        // A value with data that is not text still registers its name.
        {u"Raw Bytes", F + u"/raw.ttf"_qs, kInstalledAlready},
        // An empty face is looked up as " (TrueType)", "" and "(TrueType)".
        {u"", F + u"/nameless.ttf"_qs, kInstalledSystem},
        {u"", u"/tmp/anything.ttf"_qs, kInstalledAlready},
        // The root keeps its separator.
        {u"Arial", u"/arial.ttf"_qs, kInstalledSystem, u"/"_qs},
        {u"Arial", u"/arial.ttf"_qs, kInstalledAlready},
    };
    // One load serves all the cases; only the reported Fonts folder changes, which the root case
    // needs.
    TablePlatform platform;
    platform.registryDouble.values = windowsStyleKey();
    InstalledFontTable table(platform);
    table.LoadInstalledFontTable();
    for (const Case &c : cases) {
        platform.fontsFolder = c.fontsFolder;
        const QString face = QString::fromUtf16(c.face);
        EXPECT_EQ(ClassifyFontEntry(face, c.path, table, platform), c.expected)
            << "face \"" << face.toStdString() << "\", path " << c.path.toStdString();
    }
}

// The key opens but holds no values, so even the empty face with the empty path is left
// unclassified.
TEST(ClassifyFontEntry, EmptyTableLeavesEveryEntryUnclassified)
{
    TablePlatform platform;
    InstalledFontTable table(platform);
    table.LoadInstalledFontTable();
    EXPECT_EQ(ClassifyFontEntry(u"Arial"_qs, kFonts + u"/arial.ttf"_qs, table, platform), QString());
    EXPECT_EQ(ClassifyFontEntry(QString(), QString(), table, platform), QString());
}

// The index must answer exactly what a linear scan of case-insensitive
// comparisons answers.
TEST(ClassifyIndex, FoldKeyAgreesWithCaseInsensitiveCompareForEveryCodePoint)
{
    // Builds a one-code-point string; surrogate code points are skipped below because they cannot
    // stand alone as a code point.
    auto text = [](char32_t c) { return QString::fromUcs4(&c, 1); };
    // Checks all code points against their lower, upper, title and folded forms: equal keys must
    // go with a case-insensitive match, and different keys with a mismatch.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString a = text(c);
        for (const char32_t related :
             {QChar::toLower(c), QChar::toUpper(c), QChar::toTitleCase(c), QChar::toCaseFolded(c)}) {
            const QString b = text(related);
            const bool equal = a.compare(b, Qt::CaseInsensitive) == 0;
            ASSERT_EQ(caseFoldKey(a) == caseFoldKey(b), equal) << std::hex << unsigned(c) << " " << unsigned(related);
        }
    }
}

TEST(ClassifyIndex, TableTestsMatchLinearScans)
{
    // Letters whose case folds in surprising ways, letters outside the BMP
    // and a lone surrogate.
    QStringList alphabet;
    // The alphabet mixes letters whose case mappings are not one to one: ß and capital ß, the
    // three sigmas, dotted and dotless i, the Kelvin sign, micro and mu, the DŽ forms, and a
    // Deseret pair outside the BMP.
    for (const char32_t c : std::u32string_view(U"aAbB \u00DF\u1E9E\u03A3\u03C3\u03C2\u0130\u0131IiKk\u212A\u00B5\u03BC"
                                                U"\u01C4\u01C5\u01C6\U00010400\U00010428"))
        alphabet.append(QString::fromUcs4(&c, 1));
    alphabet.append(QString(QChar(0xD800)));
    // A fixed seed of 7 makes every run probe the same strings, so a failure can be repeated.
    QRandomGenerator random(7);
    auto randomText = [&] {
        QString out;
        // The bound is exclusive, so each string has 1 to 3 characters.
        const int length = random.bounded(1, 4);
        for (int i = 0; i < length; ++i)
            out += alphabet.at(random.bounded(int(alphabet.size())));
        return out;
    };
    QStringList rows;
    for (int i = 0; i < 300; ++i)
        rows.append(randomText());
    TablePlatform platform;
    InstalledFontTable table(platform);
    // Fills names and files with the same rows without the registry, so both tests must agree with
    // the same linear scan, duplicate rows included.
    table.assign(rows, rows);
    for (int i = 0; i < 5000; ++i) {
        const QString probe = randomText();
        const bool linear = std::any_of(rows.cbegin(), rows.cend(), [&](const QString &row) {
            return row.compare(probe, Qt::CaseInsensitive) == 0;
        });
        // ASSERT stops at the first disagreement, and the message shows the probe that caused it.
        ASSERT_EQ(table.hasName(probe), linear) << probe.toStdString();
        ASSERT_EQ(table.hasFile(probe), linear) << probe.toStdString();
    }
}

} // namespace

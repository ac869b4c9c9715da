#include "fontinfo/SelectionInfo.h"
#include "fontinfo/VqTTFinfo.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/NamingTableBuilder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <functional>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// A failed open ends this helper with a fatal failure that names the path.
void writeBytes(const QString &path, const std::string &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Copyright carries U+0080 and U+0099: the reader keeps their low bytes,
// which Windows-1252 shows as the euro and trade mark signs.
std::string namedFont()
{
    return buildNamingFont({msName(0, u"\u00A9 2024 \u0080\u0099 K\u00F6rvanta"), msName(1, u"Crafted"),
                            msName(2, u"Regular"), msName(5, u"Version 1.0")})
        .bytes;
}

// A 2 GB sparse file, all zeros but for a naming font whose "name" entry is
// moved to the walk's entry index (none when negative).
void writeHugeFont(const QString &path, int index)
{
    NamingFont font = buildNamingFont({msName(1, u"Far"), msName(2, u"Away")});
    // Renames the real naming entry's tag so the only "name" entry is the one placed below, or
    // there is none.
    font.bytes.replace(font.nameEntry, 4, "nome");
    if (index >= 0) {
        // Directory entries are 16 bytes after the 12-byte header, so index 4095 starts at 12 +
        // 65520 = 65532.
        const std::size_t entry = 12 + 16 * std::size_t(index);
        font.bytes.resize(entry + 16, '\0');
        font.bytes.replace(entry, 4, "name");
        // The offset field is 8 bytes into the entry; it points at the naming table the builder
        // wrote.
        putBigEndian32(font.bytes, entry + 8, static_cast<std::uint32_t>(font.table));
    }
    writeBytes(path, font.bytes);
    QFile file(path);
    // qint64 keeps 2 << 30 = 2147483648 from overflowing an int; the growth adds only zeros.
    ASSERT_TRUE(file.resize(qint64(2) << 30)) << path.toStdString();
}

// One case: the entry below the case's folder, a maker that puts something (or nothing) at its
// full path, and the expected text.
struct PanelCase {
    const char *name;
    QString entry; // below the case's own folder
    std::function<void(const QString &path)> make;
    QString expected; // "%1" stands for the entry's full path
};
// Test names and failures name the case, not its bytes.
void PrintTo(const PanelCase &c, std::ostream *os)
{
    *os << c.name;
}

// Expected texts equal to this hint are compared as they stand, with no path filled in.
const QString kHint = QStringLiteral("When you install an uninstalled font, it will be copied into "
                                     "WINDOWS\\Fonts folder.This font is always available even after "
                                     "a reboot.");

const PanelCase kPanelCases[] = {
    {"FiveNamingLines", QStringLiteral("Caf\u00E9.ttf"), [](const QString &path) { writeBytes(path, namedFont()); },
     QStringLiteral("Copyright: \u00A9 2024 \u20AC\u2122 K\u00F6rvanta\r\nVersion: Version 1.0\r\n"
                    "Path: %1\r\nFamily: Crafted\r\nSubfamily: Regular")},
    {"EmptyFieldsLeaveTheirLabels", QStringLiteral("Bare.otf"),
     [](const QString &path) { writeBytes(path, buildNamingFont({msName(1, u"Bare")}).bytes); },
     QStringLiteral("Copyright: \r\nVersion: \r\nPath: %1\r\nFamily: Bare\r\nSubfamily: ")},
    {"FolderNamedLikeMetricsDoesNotCount", QStringLiteral("Type.pfm/Font"),
     [](const QString &path) {
         // A folder named Type.pfm holds the font, so a metrics-like name on a parent must not
         // bring the hint.
         QDir().mkpath(QFileInfo(path).path());
         writeBytes(path, buildNamingFont({msName(1, u"Inside")}).bytes);
     },
     QStringLiteral("Copyright: \r\nVersion: \r\nPath: %1\r\nFamily: Inside\r\nSubfamily: ")},
    {"MetricsFile", QStringLiteral("Metrics.PfM"), [](const QString &path) { writeBytes(path, namedFont()); }, kHint},
    {"MissingFile", QStringLiteral("Deleted.ttf"), [](const QString &) {}, kHint},
    {"FolderNamedLikeFont", QStringLiteral("Folder.ttf"), [](const QString &path) { QDir().mkpath(path); }, kHint},
    {"TextFile", QStringLiteral("Readme.ttf"),
     [](const QString &path) { writeBytes(path, "Just some text, nothing else.\n"); }, kHint},
    // The naming walk looks at the first 4,096 directory entries only, so a
    // click on a huge file answers at once.
    {"HugeFileWithoutNamingEntry", QStringLiteral("big.ttf"), [](const QString &path) { writeHugeFont(path, -1); },
     kHint},
    {"HugeFileNamingEntryLastInTheWalk", QStringLiteral("big.ttf"),
     [](const QString &path) { writeHugeFont(path, 4095); },
     QStringLiteral("Copyright: \r\nVersion: \r\nPath: %1\r\nFamily: Far\r\nSubfamily: Away")},
    {"HugeFileNamingEntryPastTheWalk", QStringLiteral("big.ttf"),
     [](const QString &path) { writeHugeFont(path, 4096); }, kHint},
    {"ReaderRaises", QStringLiteral("Cut.ttf"),
     [](const QString &path) {
         NamingFont font = buildNamingFont({msName(1, u"Cut short")});
         // Cut 3 bytes into the string storage, so the names reach past the end of the file.
         font.bytes.resize(font.storage + 3);
         writeBytes(path, font.bytes);
     },
     kHint},
};

class InfoPanelText : public testing::TestWithParam<PanelCase> {};

TEST_P(InfoPanelText, ShowsNamesOrTheInstallHint)
{
    const QString path = TestEnvironment::makeFolder(QStringLiteral("panel")) + QLatin1Char('/') + GetParam().entry;
    GetParam().make(path);
    LinuxPlatform platform;
    TVqTTFinfo reader(platform);
    SelectionInfo info;
    // A failing read must come back as text, never as an exception out of selectionInfoFor.
    ASSERT_NO_THROW(info = selectionInfoFor(path, platform, reader));
    const bool hint = GetParam().expected == kHint;
    EXPECT_EQ(info.text, hint ? kHint : GetParam().expected.arg(path));
    // namesShown is true exactly when names, not the hint, were given.
    EXPECT_EQ(info.namesShown, !hint);
}

// The case's name ends the test's name, e.g.
// InfoPanelCases/InfoPanelText.ShowsNamesOrTheInstallHint/MetricsFile.
INSTANTIATE_TEST_SUITE_P(InfoPanelCases, InfoPanelText, testing::ValuesIn(kPanelCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(InfoPanelText, HintIsTheOneTheUserReads)
{
    EXPECT_EQ(installHintText(), kHint);
}

TEST(InfoPanelText, MemoShowsFiveLines)
{
    const QString path = TestEnvironment::makeFolder(QStringLiteral("panel-memo")) + QStringLiteral("/Memo.ttf");
    writeBytes(path, namedFont());
    LinuxPlatform platform;
    TVqTTFinfo reader(platform);
    QPlainTextEdit lbinfo;
    lbinfo.setReadOnly(true);
    // A read-only memo filled as the form's lbinfo is.
    lbinfo.setPlainText(selectionInfoFor(path, platform, reader).text);
    // The widget takes "\r\n" as one line break: no stray carriage returns.
    ASSERT_EQ(lbinfo.document()->blockCount(), 5);
    EXPECT_EQ(lbinfo.document()->findBlockByNumber(2).text(), QStringLiteral("Path: ") + path);
    EXPECT_EQ(lbinfo.document()->findBlockByNumber(4).text(), QStringLiteral("Subfamily: Regular"));
    EXPECT_FALSE(lbinfo.toPlainText().contains(u'\r'));
}

TEST(InfoPanelStatus, PathThreeBlanksAndPosition)
{
    // The index is zero-based: index 2 of 120 reads "3 of 120", after exactly three blanks; blanks
    // inside the path stay.
    EXPECT_EQ(entryPositionText(QStringLiteral("/fonts/arial.ttf"), 2, 120),
              QStringLiteral("/fonts/arial.ttf   3 of 120"));
    EXPECT_EQ(entryPositionText(QStringLiteral("/a b/x.otf"), 0, 1), QStringLiteral("/a b/x.otf   1 of 1"));
}

TEST(InfoPanelCodePage, Windows1252)
{
    const struct {
        unsigned char byte;
        char16_t shown;
    } cases[] = {
        {0x41, u'A'},   {0x7F, 0x007F},    {0x80, u'\u20AC'}, {0x81, 0x0081},    {0x8A, u'\u0160'},
        {0x8D, 0x008D}, {0x92, u'\u2019'}, {0x99, u'\u2122'}, {0x9D, 0x009D},    {0x9F, u'\u0178'},
        {0xA0, 0x00A0}, {0xA9, u'\u00A9'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'},
    };
    // 0x81, 0x8D and 0x9D have no Windows-1252 sign and come back as the same code point; other
    // bytes from 0x80 to 0x9F become signs, e.g. 0x80 becomes U+20AC.
    for (const auto &c : cases) {
        const char byte = static_cast<char>(c.byte);
        EXPECT_EQ(fromWindows1252(QByteArrayView(&byte, 1)), QString(QChar(c.shown))) << int(c.byte);
    }
    // The explicit length 5 keeps the embedded NUL, which must decode to U+0000 and not end the
    // text.
    EXPECT_EQ(fromWindows1252(QByteArrayView("a\x80z\0!", 5)), QStringView(u"a\u20ACz\0!", 5).toString());
}

} // namespace

// The text and bit rules around face names, the font-type codes, and the
// program's version and elevation queries.

#include "app/VersionQueries.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/FaceNames.h"
#include "samples/FaceResolution.h"

#include <gtest/gtest.h>

using namespace typoscope;

namespace {

// Converting to std::string lets gtest print the values readably when a comparison fails.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Converts element by element and keeps the order, so whole lists can be compared in a single
// expectation.
std::vector<std::string> s(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &text : list)
        out.push_back(s(text));
    return out;
}

} // namespace

// Read from the cases: the result is the bits from low up to but not including high, shifted down
// to bit 0, and a high above 31 is clamped to 31. So 0xABCD1234 with 4 and 16 gives bits 4 to 15,
// 0x123, and 0x60000 with 17 and 19 gives 3. Empty or inverted ranges, and a low past the clamped
// high, give 0.
TEST(FontLayerNames, ExtractBitField)
{
    const struct {
        std::uint32_t value;
        unsigned low, high;
        std::uint32_t expected;
    } cases[] = {
        {0x20000, 17, 18, 1}, // PostScript-outline OpenType
        {0x40000, 17, 18, 0},
        {0x40000, 18, 19, 1}, // TrueType-outline OpenType
        {0x60000, 17, 19, 3},
        {0xFFFFFFFF, 0, 32, 0x7FFFFFFF}, // high 32 counts as 31
        {0xFFFFFFFF, 0, 99, 0x7FFFFFFF},
        {0x80000000, 31, 32, 0}, // bit 31 is never reached
        {0xFFFFFFFF, 5, 5, 0},   // no bits between
        {0xFFFFFFFF, 6, 5, 0},   // high below low
        {0xFFFFFFFF, 40, 50, 0}, // low beyond the clamped high
        {0xABCD1234, 4, 16, 0x123},
        {0xABCD1234, 0, 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractBitField(c.value, c.low, c.high), c.expected) << c.value << " " << c.low << " " << c.high;
}

// Read from the cases: an empty piece before or between delimiters becomes the default text, while
// the empty piece after a trailing delimiter is dropped, and blanks around the delimiter are kept.
// "a&&b" with "-" gives a, -, b; "&&" with an empty default gives two empty pieces.
TEST(FontLayerNames, SplitAtDelimiter)
{
    using Pieces = std::vector<std::string>;
    const struct {
        const char *text;
        const char *defaultText;
        Pieces expected;
    } cases[] = {
        {"", "-", {}},
        {"abc", "-", {"abc"}},
        {"a&b", "-", {"a", "b"}},
        {"a & b", "-", {"a ", " b"}},
        {"a&", "-", {"a"}},      // a trailing delimiter adds no piece
        {"&a", "-", {"-", "a"}}, // a leading one adds the default
        {"a&&b", "-", {"a", "-", "b"}},
        {"&", "-", {"-"}},
        {"&&", "", {"", ""}},
        {"a&b&", "x", {"a", "b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            s(SplitAtDelimiter(QString::fromLatin1(c.text), QLatin1Char('&'), QString::fromLatin1(c.defaultText))),
            c.expected)
            << c.text;
}

// Read from the cases: the result is the text before the first "&" with one more character
// removed, meant to be the blank. Without an "&" the last character is removed all the same, so
// "A" becomes empty.
TEST(FontLayerNames, FirstCollectionFace)
{
    const struct {
        const char *description;
        const char *expected;
    } cases[] = {
        {"Alpha Sans & Alpha Sans Bold", "Alpha Sans"},
        {"One & Two & Three", "One"},
        {"Alpha Sans", "Alpha San"}, // no "&": the last character goes all the same
        {"", ""},
        {"&Two", ""},
        {"A", ""},
        {"Alpha &", "Alpha"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(FirstCollectionFace(QString::fromLatin1(c.description))), c.expected) << c.description;
}

// Read from the cases: the text is cut at the first "(" or ASCII digit found at position 3 or
// later, counting from 1, and the character before the cut is dropped too. "Alpha 2000" keeps
// "Alpha", while "Ab1cd" keeps only "A" because the b before the digit goes.
TEST(FontLayerNames, FaceCuts)
{
    const struct {
        const char *face;
        const char *expected;
    } cases[] = {
        {"Alpha Sans (Bold)", "Alpha Sans"},
        {"Alpha 2000", "Alpha"},
        {"Ab1cd", "A"},     // a digit at position 3 keeps the first character
        {"A(bcd", "A(bcd"}, // positions 1 and 2 never cut
        {"1bcde", "1bcde"},
        {"x9", "x9"}, // two characters stay
        {"Plain Name", "Plain Name"},
        {"Name ٣ Arabic digit", "Name ٣ Arabic digit"}, // only ASCII digits cut
        {"Deco (1) 2", "Deco"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(CutFaceAtStyle(QString::fromUtf8(c.face))), c.expected) << c.face;

    // CutToFaceName keeps at most 31 characters: 40 become 31, and exactly 31 are left as they
    // are.
    const QString forty = QStringLiteral("Forty Characters Long Description Text!!");
    ASSERT_EQ(forty.size(), 40);
    EXPECT_EQ(CutToFaceName(forty), forty.left(31));
    EXPECT_EQ(CutToFaceName(forty.left(31)), forty.left(31));
    EXPECT_EQ(CutToFaceName(QStringLiteral("Short")), QStringLiteral("Short"));
}

// The flags are checked before the type. The PostScript flag beats the TrueType one when both are
// set (4 before 5), and the TrueType flag alone gives 5 even with the unknown type 8. With neither
// flag, types 2, 1 and 3 follow, and unknown types give no code at all.
TEST(FontLayerNames, FontTypeCodesInTheirOrder)
{
    const struct {
        int fontType;
        std::uint32_t flags;
        std::optional<int> code;
    } cases[] = {
        {kTrueTypeFontType, kPostScriptOpenTypeFlag, 4},
        {kTrueTypeFontType, kPostScriptOpenTypeFlag | kTrueTypeOpenTypeFlag, 4},
        {kTrueTypeFontType, kTrueTypeOpenTypeFlag, 5},
        {kRasterFontType, 0, 2},
        {kDeviceFontType, 0, 1},
        {kTrueTypeFontType, 0, 3},
        {kTrueTypeFontType, 0x10000 | 0x80000, 3}, // neighbouring bits do not count
        {0, 0, std::nullopt},
        {8, 0, std::nullopt},
        {8, kTrueTypeOpenTypeFlag, 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FontTypeCode({QStringLiteral("Any"), c.fontType, c.flags}), c.code) << c.fontType << " " << c.flags;
}

namespace {

// Returns whatever version the test stored in the public field, so any four numbers can be fed to
// GetVersionText.
class VersionedPlatform : public LinuxPlatform {
public:
    FileVersion version;
    FileVersion programFileVersion() override { return version; }
};

} // namespace

TEST(FontLayerVersion, VersionTextShowsThreeNumbersAndElevationIsAssumed)
{
    LinuxPlatform platform;
    // The real platform's version must read 3.0.1, and elevation is reported as true.
    EXPECT_EQ(s(GetVersionText(platform)), "3.0.1");
    EXPECT_TRUE(IsProcessElevated(platform));

    VersionedPlatform other;
    other.version = {3, 0, 1, 7};
    // Only the first three numbers are shown: the fourth, 7, is dropped, and multi-digit parts
    // such as 567 appear whole.
    EXPECT_EQ(s(GetVersionText(other)), "3.0.1");
    other.version = {12, 34, 567, 0};
    EXPECT_EQ(s(GetVersionText(other)), "12.34.567");
}

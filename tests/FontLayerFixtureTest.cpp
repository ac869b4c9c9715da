// The fixture fonts the other tests build must be real fonts: Qt (through
// FreeType and fontconfig) loads them, reports their names and draws their
// glyphs; the broken variants must be refused.

#include "support/SfntBuilder.h"

#include <QFontDatabase>
#include <QImage>
#include <QRawFont>
#include <gtest/gtest.h>

using namespace typoscope::test;

namespace {

QStringList loadedFamilies(const QByteArray &bytes)
{
    // A negative id means Qt refused the data; that case gives an empty list.
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0)
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // Removes the font again so it cannot affect later lookups.
    QFontDatabase::removeApplicationFont(id);
    return families;
}

// Inked pixels of the glyph drawn for one character.
int inkedPixels(const QByteArray &font, QChar c, int pixelSize = 40)
{
    // The font is opened straight from the bytes at the given pixel size.
    QRawFont raw(font, pixelSize);
    if (!raw.isValid())
        return -1;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString(c));
    // -1 marks an invalid font, or a character that does not map to exactly one glyph, kept apart
    // from 0, a glyph with no ink.
    if (glyphs.size() != 1)
        return -1;
    // The alpha map's format can vary, so a pixel counts when either its grey value or, for
    // Alpha8, its raw coverage byte is above half.
    const QImage image = raw.alphaMapForGlyph(glyphs[0], QRawFont::PixelAntialiasing);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) > 128 ||
                     (image.format() == QImage::Format_Alpha8 && image.constScanLine(y)[x] > 128);
    return inked;
}

} // namespace

TEST(FontLayerFixtures, BuiltFontLoadsWithItsNamesAndPredictableMetrics)
{
    const QByteArray bytes = SfntBuilder()
                                 .setFamily(QStringLiteral("Fixture Alpha"))
                                 .setSubfamily(QStringLiteral("Bold"))
                                 .setWeight(700)
                                 .build();
    EXPECT_EQ(loadedFamilies(bytes), QStringList{QStringLiteral("Fixture Alpha")});

    QRawFont raw(bytes, 50);
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), QStringLiteral("Fixture Alpha"));
    EXPECT_EQ(raw.styleName(), QStringLiteral("Bold"));
    EXPECT_EQ(raw.unitsPerEm(), 1000);
    // The header's formula: 50 px em, 800 + 200 of 1000 units.
    EXPECT_DOUBLE_EQ(raw.ascent(), 40);
    EXPECT_DOUBLE_EQ(raw.descent(), 10);
    EXPECT_DOUBLE_EQ(raw.leading(), 0);
    // Glyph ids follow character codes from space at id 1, so 'A' (0x41) gets 0x41 − 0x20 + 1 =
    // 34.
    EXPECT_EQ(raw.glyphIndexesForString(QStringLiteral("A")).value(0), 'A' - 0x20 + 1u);
}

TEST(FontLayerFixtures, NamesOnlyInWindowsOrRawRecordsStillLoad)
{
    // No Macintosh records at all.
    EXPECT_EQ(loadedFamilies(SfntBuilder().setFamily(QStringLiteral("Windows Only")).setMacNames(false).build()),
              QStringList{QStringLiteral("Windows Only")});

    // The family given only as a raw Windows record.
    QByteArray utf16;
    // Encodes each character as UTF-16 big-endian, the text form for platform 3, encoding 1 name
    // records.
    for (QChar c : QStringLiteral("Raw Family"))
        utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xFF);
    // The family is cleared and Macintosh records are left out, so the one raw record is the only
    // family name Qt can find.
    const QByteArray raw =
        SfntBuilder().setFamily(QString()).setMacNames(false).addNameRecord(3, 1, 0x0409, kFamily, utf16).build();
    EXPECT_EQ(loadedFamilies(raw), QStringList{QStringLiteral("Raw Family")});
}

TEST(FontLayerFixtures, GlyphStylesDrawDifferentPixels)
{
    const QByteArray box =
        SfntBuilder().setStyle(GlyphStyle::Box).addCharacters(QStringLiteral("\u00e9\u4e00")).build();
    const QByteArray bar = SfntBuilder().setStyle(GlyphStyle::Bar).build();
    const QByteArray blank = SfntBuilder().setStyle(GlyphStyle::Blank).build();

    // At 40 px the box is 19 x 29 px, the bar 5 x 29 px.
    const int boxInk = inkedPixels(box, QLatin1Char('A'));
    const int barInk = inkedPixels(bar, QLatin1Char('A'));
    EXPECT_GT(boxInk, 19 * 28);
    // A bar at 40 px is about 5 × 29, so its ink must fall between 4 × 28 and 6 × 30.
    EXPECT_GT(barInk, 4 * 28);
    EXPECT_LT(barInk, 6 * 30);
    EXPECT_EQ(inkedPixels(blank, QLatin1Char('A')), 0);
    // Space maps to a glyph that has no outline.
    EXPECT_EQ(inkedPixels(box, QLatin1Char(' ')), 0);
    EXPECT_EQ(inkedPixels(box, QChar(0x4e00)), boxInk); // extra characters are mapped too
    // The bar font adds no extra characters, so U+4E00 falls to glyph 0.
    EXPECT_EQ(QRawFont(bar, 40).glyphIndexesForString(QStringLiteral("\u4e00")).value(0), 0u);
}

TEST(FontLayerFixtures, CollectionListsEveryFace)
{
    const QByteArray ttc = buildCollection({SfntBuilder().setFamily(QStringLiteral("Coll One")).build(),
                                            SfntBuilder().setFamily(QStringLiteral("Coll Two")).setDsig(true).build()});
    ASSERT_TRUE(ttc.startsWith("ttcf"));
    QStringList families = loadedFamilies(ttc);
    // Sorted because the order the faces are reported in is not fixed.
    families.sort();
    EXPECT_EQ(families, (QStringList{QStringLiteral("Coll One"), QStringLiteral("Coll Two")}));
}

TEST(FontLayerFixtures, BrokenVariantsAreRefused)
{
    const QByteArray good = SfntBuilder().setFamily(QStringLiteral("Broken Base")).build();
    ASSERT_FALSE(loadedFamilies(good).isEmpty());
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"truncated in the directory", truncated(good, 40)},
        {"offsets past the end", withDirectoryFault(good, DirectoryFault::OffsetsPastEnd)},
        {"lengths past the end", withDirectoryFault(good, DirectoryFault::LengthsPastEnd)},
        {"wrapping offsets", withDirectoryFault(good, DirectoryFault::OverflowingRange)},
        {"random bytes", randomBytes(4096, 7)},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Qt's font database and QRawFont must both reject each broken variant.
        EXPECT_TRUE(loadedFamilies(c.bytes).isEmpty());
        EXPECT_FALSE(QRawFont(c.bytes, 20).isValid());
    }
    // FreeType skips directory entries it cannot use, so a count running
    // past the directory still opens: readers that trust it must not.
    EXPECT_EQ(loadedFamilies(withDirectoryFault(good, DirectoryFault::HugeTableCount)),
              QStringList{QStringLiteral("Broken Base")});
    // randomBytes is deterministic for a seed, so the fixture cases stay the same from run to run.
    EXPECT_EQ(randomBytes(64, 7), randomBytes(64, 7));
    EXPECT_NE(randomBytes(64, 7), randomBytes(64, 8));
}

// Drawing text in a named face: which file's glyphs appear, at what height,
// in what colour, within what bounds, at any size.

#include "platform/linux/LinuxFontServices.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <limits>
#include <sys/resource.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// Uses EXPECT rather than ASSERT, so a failed write is recorded but the path is still returned and
// the test goes on to report what follows from the missing file.
QString writeFixture(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
}

QImage canvas(int width, int height, double dpr = 1.0)
{
    // The device pixel ratio lets a painter on this image work in logical coordinates: a 400 x 120
    // image at ratio 2 takes 200 x 60 logical pixels. The white fill is the background that
    // inked() and touched() measure against.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    return image;
}

bool inked(QRgb pixel)
{
    // Only pixels darker than mid-grey count as ink, so light anti-aliased edge pixels are left
    // out and counts stay near a glyph's solid area.
    return qGray(pixel) < 128;
}

int inkedPixels(const QImage &image, const QRect &area = {})
{
    // A null area means the whole image. Any other area is intersected with the image first, so a
    // rectangle reaching past the edges never reads outside it.
    const QRect bounds = area.isNull() ? image.rect() : area & image.rect();
    int count = 0;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            count += inked(image.pixel(x, y));
    return count;
}

// The bounding box of every pixel that is not white.
QRect touched(const QImage &image)
{
    // Starts null and grows by union with each non-white pixel, so it stays null when nothing was
    // drawn; tests use isNull() to mean "drew nothing".
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

int draw(FontServices &fonts, QImage &image, const QRect &rect, const TextFont &font, const QString &text)
{
    // The painter lives only for this call, so painting has ended before the caller reads the
    // image. The value returned is what the tests check as the line height.
    QPainter painter(&image);
    return fonts.drawText(painter, rect, font, text);
}

TextFont fontNamed(const QString &face, int pixelHeight = 40, QColor color = Qt::black)
{
    TextFont font;
    font.face = face;
    font.pixelHeight = pixelHeight;
    font.color = color;
    return font;
}

long maxResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak resident size, in kilobytes on Linux, so it never goes down; a
    // difference between two readings is growth in the high-water mark.
    return usage.ru_maxrss;
}

// At 40 px with the default advance of 600 units, a box glyph is about
// 19 x 29 pixels and a bar 5 x 29: four of them tell the styles apart.
constexpr int kBoxInkAtLeast = 4 * 17 * 27;
// At most 868 pixels for four bars against at least 1836 for four boxes, with about two pixels of
// slack each way on the sizes above. The gap means one drawing cannot satisfy both checks.
constexpr int kBarInkAtMost = 4 * 7 * 31;

// Each test gets its own font services over the shared installed-fonts folder, plus a "draw"
// folder for files it loads explicitly.
class FontLayerDraw : public ::testing::Test {
protected:
    LinuxFontServices fonts{TestEnvironment::instance().fontsFolder};
    QString folder = TestEnvironment::makeFolder(QStringLiteral("draw"));
};

} // namespace

TEST_F(FontLayerDraw, DrawsTheLoadedFileEvenWhenAnInstalledFontSharesItsName)
{
    // The box face goes into the installed folder and the bar face stays outside it, so the kind
    // of glyph drawn shows which file was used.
    const RemovedAtExit installed(writeFixture(TestEnvironment::instance().fontsFolder, QStringLiteral("TwinBox.ttf"),
                                               SfntBuilder().setFamily(QStringLiteral("Twin Face")).build()));
    // Rescans so the first drawing already sees the newly written installed file.
    fonts.rescanInstalledFonts();
    const QString loaded =
        writeFixture(folder, QStringLiteral("TwinBar.ttf"),
                     SfntBuilder().setFamily(QStringLiteral("Twin Face")).setStyle(GlyphStyle::Bar).build());
    const QRect rect(0, 0, 200, 60);
    const QString text = QStringLiteral("HHHH");

    QImage before = canvas(200, 60);
    draw(fonts, before, rect, fontNamed(QStringLiteral("Twin Face")), text);
    EXPECT_GE(inkedPixels(before), kBoxInkAtLeast);

    // addFontResource returns the number of faces added: 1 for a single font here, 2 for the
    // two-face collection below.
    ASSERT_EQ(fonts.addFontResource(loaded), 1);
    // The lower-case spelling must find the loaded face as well, so lookup by name ignores case.
    for (const QString &name : {QStringLiteral("Twin Face"), QStringLiteral("twin face")}) {
        QImage during = canvas(200, 60);
        draw(fonts, during, rect, fontNamed(name), text);
        EXPECT_GT(inkedPixels(during), 0);
        EXPECT_LE(inkedPixels(during), kBarInkAtMost);
    }
    fonts.removeFontResource(loaded);

    QImage after = canvas(200, 60);
    draw(fonts, after, rect, fontNamed(QStringLiteral("Twin Face")), text);
    // QImage equality compares pixels, so removing the loaded file must bring back the installed
    // face's drawing exactly.
    EXPECT_EQ(after, before);
}

TEST_F(FontLayerDraw, FindsALoadedFaceByItsFirst31Characters)
{
    // Counting characters, "A", "Font", "Whose", "Full", "Name", "Is", "32", "Ch" and the seven
    // spaces come to 31.
    const QString longName = QStringLiteral("A Font Whose Full Name Is 32 Ch"); // 31 ...
    const QString family = longName + QStringLiteral("s");                      // ... and 32
    // The installed family shares the same first 31 characters, so a request for the 31-character
    // prefix must pick the loaded bar face over this box face.
    const RemovedAtExit installed(writeFixture(TestEnvironment::instance().fontsFolder, QStringLiteral("LongBox.ttf"),
                                               SfntBuilder().setFamily(longName + QStringLiteral("!")).build()));
    fonts.rescanInstalledFonts();
    const QString loaded = writeFixture(folder, QStringLiteral("LongBar.ttf"),
                                        SfntBuilder().setFamily(family).setStyle(GlyphStyle::Bar).build());
    ASSERT_EQ(fonts.addFontResource(loaded), 1);
    QImage image = canvas(200, 60);
    draw(fonts, image, QRect(0, 0, 200, 60), fontNamed(family.left(31)), QStringLiteral("HHHH"));
    EXPECT_GT(inkedPixels(image), 0);
    EXPECT_LE(inkedPixels(image), kBarInkAtMost);
    fonts.removeFontResource(loaded);
}

TEST_F(FontLayerDraw, DrawsEachFaceOfACollectionByItsName)
{
    const QString path = writeFixture(
        folder, QStringLiteral("Styles.ttc"),
        buildCollection({SfntBuilder().setFamily(QStringLiteral("Styles Box")).build(),
                         SfntBuilder().setFamily(QStringLiteral("Styles Bar")).setStyle(GlyphStyle::Bar).build()}));
    // One addFontResource call must register both faces of the collection.
    ASSERT_EQ(fonts.addFontResource(path), 2);
    QImage box = canvas(200, 60);
    QImage bar = canvas(200, 60);
    draw(fonts, box, QRect(0, 0, 200, 60), fontNamed(QStringLiteral("Styles Box")), QStringLiteral("HHHH"));
    draw(fonts, bar, QRect(0, 0, 200, 60), fontNamed(QStringLiteral("Styles Bar")), QStringLiteral("HHHH"));
    EXPECT_GE(inkedPixels(box), kBoxInkAtLeast);
    EXPECT_GT(inkedPixels(bar), 0);
    EXPECT_LE(inkedPixels(bar), kBarInkAtMost);
    fonts.removeFontResource(path);
}

TEST_F(FontLayerDraw, ReturnsTheLineHeightAndPlacesTheBaselineBelowTheTop)
{
    const QString plain = writeFixture(folder, QStringLiteral("Metrics.ttf"),
                                       SfntBuilder().setFamily(QStringLiteral("Metrics Plain")).build());
    const QString tall = writeFixture(
        folder, QStringLiteral("Tall.ttf"),
        SfntBuilder().setFamily(QStringLiteral("Metrics Tall")).setAscender(900).setDescender(300).build());
    ASSERT_EQ(fonts.addFontResource(plain), 1);
    ASSERT_EQ(fonts.addFontResource(tall), 1);
    // Expected height is pixels × (ascender + descender) / 1000. The plain fixture uses 800 + 200,
    // so its height equals the pixel size; Tall uses 900 + 300, so 20 px gives 24 and 50 px gives
    // 60.
    const struct {
        const char *face;
        int pixels;
        int height;
    } cases[] = {
        {"Metrics Plain", 20, 20},
        {"Metrics Plain", 27, 27},
        {"Metrics Tall", 20, 24},
        {"Metrics Tall", 50, 60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.face);
        QImage image = canvas(300, 100);
        EXPECT_EQ(draw(fonts, image, QRect(0, 10, 300, 90), fontNamed(QString::fromLatin1(c.face), c.pixels),
                       QStringLiteral("H")),
                  c.height);
        // The box stands on the baseline, which lies the ascent below the top.
        const QRect ink = touched(image);
        // Equal height and pixels marks the plain face, whose ascent is 8/10 of the line;
        // otherwise it is Tall's 9/12. For Tall at 50 px this gives 60 × 9 / 12 = 45.
        const int ascent = c.height * (c.height == c.pixels ? 8 : 9) / (c.height == c.pixels ? 10 : 12);
        // ink.bottom() + 1 is the first row below the box and the rectangle starts at y = 10, with
        // a pixel of slack for rounding. For plain 27 px, 27 × 8 / 10 = 21, so the box must end at
        // row 31.
        EXPECT_NEAR(ink.bottom() + 1, 10 + ascent, 1);
    }
    // An empty text draws nothing but still has a line.
    QImage empty = canvas(100, 40);
    EXPECT_EQ(draw(fonts, empty, QRect(0, 0, 100, 40), fontNamed(QStringLiteral("Metrics Plain"), 20), QString()), 20);
    EXPECT_TRUE(touched(empty).isNull());
    fonts.removeFontResource(plain);
    fonts.removeFontResource(tall);
}

TEST_F(FontLayerDraw, DrawsNothingAtSizesOfZeroAndBelow)
{
    const QString path =
        writeFixture(folder, QStringLiteral("Sizes.ttf"), SfntBuilder().setFamily(QStringLiteral("Sizes")).build());
    ASSERT_EQ(fonts.addFontResource(path), 1);
    // Whatever pixel heights these point sizes convert to, the call must return 0 and leave every
    // pixel white.
    for (int points : {0, -20}) {
        QImage image = canvas(200, 60);
        EXPECT_EQ(draw(fonts, image, QRect(0, 0, 200, 60), fontNamed(QStringLiteral("Sizes"), pointsToPixels(points)),
                       QStringLiteral("HHHH")),
                  0);
        EXPECT_TRUE(touched(image).isNull());
    }
    fonts.removeFontResource(path);
}

TEST_F(FontLayerDraw, HugeSizesRenderOnlyWhatTheRectangleShows)
{
    const QString path =
        writeFixture(folder, QStringLiteral("Huge.ttf"), SfntBuilder().setFamily(QStringLiteral("Huge")).build());
    ASSERT_EQ(fonts.addFontResource(path), 1);
    // Read after the font is loaded, so the difference below covers only peak growth from the huge
    // drawings.
    const long residentBefore = maxResidentKilobytes();
    const QRect rect(10, 10, 300, 200);
    for (int points : {400, 100000}) {
        SCOPED_TRACE(points);
        const int pixels = pointsToPixels(points);
        QImage image = canvas(320, 220);
        // With the default 800 + 200 metrics, the line height returned equals the pixel size even
        // at these sizes.
        EXPECT_EQ(draw(fonts, image, rect, fontNamed(QStringLiteral("Huge"), pixels), QStringLiteral("HHHH")), pixels);
        const QRect ink = touched(image);
        // Nothing at all may land outside the rectangle, even though the glyphs are far larger
        // than it.
        EXPECT_TRUE(ink.isNull() || rect.contains(ink));
        // The same line moved up and left: at 100000 points its first box
        // (0.06 to 0.54 em wide, 0.08 to 0.8 em below the line's top) covers
        // the whole picture.
        QImage covered = canvas(320, 220);
        {
            QPainter painter(&covered);
            // Moving the origin up by 0.2 em and left by 0.1 em puts the first box at about -0.04
            // to 0.44 em across and -0.12 to 0.6 em down from the image corner. At 100000 points
            // that spans the whole 320 x 220 image.
            fonts.textOut(painter, QPoint(-pixels / 10, -pixels / 5), fontNamed(QStringLiteral("Huge"), pixels),
                          QStringLiteral("HHHH"));
        }
        if (points == 100000)
            EXPECT_EQ(inkedPixels(covered), 320 * 220);
        else
            EXPECT_GT(inkedPixels(covered), 320 * 100);
        // A face with real metrics, and a name that matches nothing, must both give a line taller
        // than the pixel size.
        for (const QString &other : {QStringLiteral("DejaVu Sans"), QStringLiteral("Nothing Like It")}) {
            QImage image2 = canvas(320, 220);
            EXPECT_GT(draw(fonts, image2, rect, fontNamed(other, pixels), QStringLiteral("W\u00c5g")), pixels);
        }
    }
    // The largest size there is still gives a line and no crash.
    QImage largest = canvas(320, 220);
    // The largest int pixel height must still return a positive line height without failing.
    EXPECT_GT(draw(fonts, largest, rect, fontNamed(QStringLiteral("Huge"), std::numeric_limits<int>::max()),
                   QStringLiteral("HHHH")),
              0);
    // A naive glyph bitmap at 100000 points would take gigabytes.
    EXPECT_LT(maxResidentKilobytes() - residentBefore, 64 * 1024);
    fonts.removeFontResource(path);
}

TEST_F(FontLayerDraw, ClipsToTheRectangleAndPaintsInTheFontColour)
{
    const QString path =
        writeFixture(folder, QStringLiteral("Clip.ttf"), SfntBuilder().setFamily(QStringLiteral("Clip")).build());
    ASSERT_EQ(fonts.addFontResource(path), 1);
    QImage image = canvas(300, 80);
    // The line is 40 px tall but the rectangle is 20 high and 50 wide, so eight boxes would
    // overflow it both ways.
    const QRect rect(20, 10, 50, 20); // narrower and lower than the line
    draw(fonts, image, rect, fontNamed(QStringLiteral("Clip"), 40, QColor(0, 0, 200)), QStringLiteral("HHHHHHHH"));
    const QRect ink = touched(image);
    ASSERT_FALSE(ink.isNull());
    EXPECT_TRUE(rect.contains(ink));
    // The first box spans about x 22 to 41 and y 13 to 42 here (0.06 to 0.54 em across, 0.08 to
    // 0.8 em down from the top at 10). (30, 20) lies in its solid interior, so the exact font
    // colour must appear with no blending.
    EXPECT_EQ(image.pixel(30, 20), qRgb(0, 0, 200)); // inside the first box
    fonts.removeFontResource(path);
}

TEST_F(FontLayerDraw, RendersCrisplyAtTheDevicePixelRatio)
{
    const QString path =
        writeFixture(folder, QStringLiteral("Ratio.ttf"), SfntBuilder().setFamily(QStringLiteral("Ratio")).build());
    ASSERT_EQ(fonts.addFontResource(path), 1);
    QImage single = canvas(200, 60);
    QImage twice = canvas(400, 120, 2.0);
    EXPECT_EQ(draw(fonts, single, QRect(0, 0, 200, 60), fontNamed(QStringLiteral("Ratio"), 40), QStringLiteral("HH")),
              40);
    // The returned height is in logical pixels, so the ratio-2 canvas still reports 40.
    EXPECT_EQ(draw(fonts, twice, QRect(0, 0, 200, 60), fontNamed(QStringLiteral("Ratio"), 40), QStringLiteral("HH")),
              40);
    const QRect one = touched(single);
    const QRect two = touched(twice);
    // At ratio 2 the ink box must be twice as wide and tall, within 2 device pixels, and the ink
    // count about four times as large, within a fifth. This shows glyphs rendered at device
    // resolution, not a 1x bitmap scaled up.
    EXPECT_NEAR(two.width(), 2 * one.width(), 2);
    EXPECT_NEAR(two.height(), 2 * one.height(), 2);
    EXPECT_NEAR(inkedPixels(twice), 4 * inkedPixels(single), inkedPixels(single) / 5);
    fonts.removeFontResource(path);
}

TEST_F(FontLayerDraw, DrawsEveryKindOfFontFile)
{
    const QString pfm = writeFixture(folder, QStringLiteral("Kinds.pfm"), buildPfm({}));
    const QString bdf = writeFixture(
        folder, QStringLiteral("Kinds.bdf"),
        QByteArrayLiteral(
            "STARTFONT 2.1\nFONT -fixture-kinds bitmap-medium-r-normal--16-160-75-75-c-80-iso10646-1\n"
            "SIZE 16 75 75\nFONTBOUNDINGBOX 8 16 0 -4\nSTARTPROPERTIES 5\nFAMILY_NAME \"Kinds Bitmap\"\n"
            "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nFONT_ASCENT 12\nFONT_DESCENT 4\nENDPROPERTIES\n"
            "CHARS 1\nSTARTCHAR H\nENCODING 72\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -4\nBITMAP\n"
            "00\n00\nC3\nC3\nC3\nC3\nC3\nFF\nFF\nC3\nC3\nC3\nC3\nC3\n00\n00\nENDCHAR\nENDFONT\n"));
    // A zero height means only a positive height is checked. The Type 1 entry joins its metrics
    // and outline files with '|' into one load name.
    const struct {
        QString loadName;
        const char *face;
        int height;
    } cases[] = {
        {debianFont(QStringLiteral("DejaVuSans-Bold.ttf")), "DejaVu Sans Bold", 0},
        {debianFont(QStringLiteral("NimbusRoman-Bold.otf")), "NimbusRoman-Bold", 0},
        {pfm + QLatin1Char('|') + debianFont(QStringLiteral("NimbusSans-Regular.pfb")), "Nimbus Sans", 0},
        {bdf, "Kinds Bitmap", 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.face);
        ASSERT_EQ(fonts.addFontResource(c.loadName), 1);
        QImage image = canvas(200, 60);
        const int height =
            draw(fonts, image, QRect(0, 0, 200, 60), fontNamed(QString::fromLatin1(c.face), 16), QStringLiteral("H"));
        EXPECT_GT(height, 0);
        // Only the bitmap face has a fixed line height: its 12 ascent plus 4 descent.
        if (c.height) {
            EXPECT_EQ(height, c.height);
        }
        EXPECT_GT(inkedPixels(image), 20);
        fonts.removeFontResource(c.loadName);
    }
    // The bitmap's own pixels, unscaled: two columns of two pixels joined by a bar.
    ASSERT_EQ(fonts.addFontResource(bdf), 1);
    QImage image = canvas(40, 40);
    draw(fonts, image, QRect(0, 0, 40, 40), fontNamed(QStringLiteral("Kinds Bitmap"), 16), QStringLiteral("H"));
    // The count is fixed by the glyph's own bitmap at its native 16 px, so any scaling or
    // smoothing of the bitmap would change it.
    EXPECT_EQ(inkedPixels(image), 12 * 4 + 2 * 4);
    fonts.removeFontResource(bdf);
}

TEST_F(FontLayerDraw, SynthesisesBoldAndFallsBackToADefaultFace)
{
    const QString path =
        writeFixture(folder, QStringLiteral("Synth.ttf"),
                     SfntBuilder().setFamily(QStringLiteral("Synth")).setStyle(GlyphStyle::Bar).build());
    ASSERT_EQ(fonts.addFontResource(path), 1);
    QImage regular = canvas(200, 60);
    QImage bold = canvas(200, 60);
    TextFont font = fontNamed(QStringLiteral("Synth"));
    draw(fonts, regular, QRect(0, 0, 200, 60), font, QStringLiteral("HHHH"));
    font.bold = true;
    draw(fonts, bold, QRect(0, 0, 200, 60), font, QStringLiteral("HHHH"));
    // The bar face has no bold file, so bold must come from synthesis and must add more than a
    // quarter to the ink.
    EXPECT_GT(inkedPixels(bold), inkedPixels(regular) * 5 / 4);
    fonts.removeFontResource(path);

    // Interface faces this machine lacks still draw, from fontconfig's choice.
    for (const QString &face : {QStringLiteral("Arial"), QStringLiteral("MS Sans Serif"), QString()}) {
        QImage image = canvas(200, 60);
        EXPECT_GT(draw(fonts, image, QRect(0, 0, 200, 60), fontNamed(face, 20), QStringLiteral("Typoscope")), 0);
        EXPECT_GT(inkedPixels(image), 50);
    }
}

TEST_F(FontLayerDraw, FollowsThePaintersTranslationAndClip)
{
    const QString path =
        writeFixture(folder, QStringLiteral("Moved.ttf"), SfntBuilder().setFamily(QStringLiteral("Moved")).build());
    ASSERT_EQ(fonts.addFontResource(path), 1);
    QImage image = canvas(200, 100);
    {
        QPainter painter(&image);
        // Translation and clip are both in the painter's logical coordinates, so the clip covers
        // image columns 30 to 44.
        painter.translate(30, 20);
        painter.setClipRect(QRect(0, 0, 15, 100));
        fonts.drawText(painter, QRect(0, 0, 150, 60), fontNamed(QStringLiteral("Moved")), QStringLiteral("HHHH"));
    }
    const QRect ink = touched(image);
    ASSERT_FALSE(ink.isNull());
    // The ink must respect both the moved drawing rectangle and the narrower clip.
    EXPECT_TRUE(QRect(30, 20, 15, 60).contains(ink));
    // With the origin moved by (30, 20), the first box covers roughly x 32 to 51 and y 23 to 52,
    // and (40, 40) also lies inside the clip.
    EXPECT_EQ(image.pixel(40, 40), qRgb(0, 0, 0)); // inside the first box, moved
    fonts.removeFontResource(path);
}

TEST_F(FontLayerDraw, SurvivesALoadedFileTruncatedUnderItsFeet)
{
    const QString path = writeFixture(folder, QStringLiteral("Shrinking.ttf"),
                                      SfntBuilder().setFamily(QStringLiteral("Shrinking")).build());
    ASSERT_EQ(fonts.addFontResource(path), 1);
    // Empties the file on disk after it has been loaded.
    ASSERT_TRUE(QFile::resize(path, 0));
    QImage image = canvas(200, 60);
    // Drawing, the description and removal must all still succeed for a file emptied after
    // loading.
    EXPECT_EQ(draw(fonts, image, QRect(0, 0, 200, 60), fontNamed(QStringLiteral("Shrinking")), QStringLiteral("HHHH")),
              40);
    EXPECT_EQ(fonts.fontResourceDescription(path), QStringLiteral("Shrinking"));
    EXPECT_TRUE(fonts.removeFontResource(path));
}

namespace {

// The font with its hhea and OS/2 typographic ascender set below the
// baseline and the Windows metrics zero, so ascent + descent is negative.
QByteArray withAscenderBelowDescender(QByteArray font)
{
    // Writes a 16-bit big-endian value, the byte order every sfnt field uses.
    auto put16 = [&font](qsizetype at, int value) {
        font[at] = char((value >> 8) & 0xFF);
        font[at + 1] = char(value & 0xFF);
    };
    // numTables is the big-endian 16-bit field at byte 4 of the sfnt header.
    const int tables = (uchar(font[4]) << 8) | uchar(font[5]);
    for (int i = 0; i < tables; ++i) {
        // The table directory starts after the 12-byte header, with 16 bytes per entry: tag,
        // checksum, offset, length.
        const qsizetype entry = 12 + 16 * i;
        // Reads the table's 32-bit big-endian offset from bytes 8 to 11 of its entry.
        const qsizetype offset = qsizetype(uchar(font[entry + 8])) << 24 | uchar(font[entry + 9]) << 16 |
                                 uchar(font[entry + 10]) << 8 | uchar(font[entry + 11]);
        if (font.mid(entry, 4) == "hhea") {
            // The hhea ascender sits 4 bytes into the table.
            put16(offset + 4, -500);
        } else if (font.mid(entry, 4) == "OS/2") {
            // In OS/2, offset 68 is sTypoAscender, and 74 and 76 are usWinAscent and usWinDescent.
            put16(offset + 68, -500);
            put16(offset + 74, 0);
            put16(offset + 76, 0);
        }
    }
    return font;
}

} // namespace

// Found by the font-file fuzz target: a line height is never negative, as
// GDI's never is, whatever the font's metrics say.
TEST_F(FontLayerDraw, ALineHeightIsNeverNegative)
{
    const QString path =
        writeFixture(folder, QStringLiteral("Upside.ttf"),
                     withAscenderBelowDescender(SfntBuilder().setFamily(QStringLiteral("Upside")).build()));
    ASSERT_EQ(fonts.addFontResource(path), 1);
    QImage image = canvas(200, 60);
    // With the ascender pushed below the baseline, the sum of the metrics is negative, and the
    // reported height must be clamped to 0.
    EXPECT_EQ(draw(fonts, image, QRect(0, 0, 200, 60), fontNamed(QStringLiteral("Upside")), QStringLiteral("HH")), 0);
    fonts.removeFontResource(path);
}

// The rectangle a line reports holds every pixel the line changed, whatever
// the face, size, style, pixel ratio, translation and clip; and it adds to
// what the caller passed in.
TEST_F(FontLayerDraw, ReportsEveryPixelItChanged)
{
    const QString path = writeFixture(folder, QStringLiteral("Reported.ttf"),
                                      SfntBuilder().setFamily(QStringLiteral("Reported")).build());
    ASSERT_EQ(fonts.addFontResource(path), 1);
    struct Scene {
        const char *face;
        int pixels;
        double dpr;
        bool boldItalic;
        QPoint moved;
        bool clipped; // drawn through a rectangle that cuts the line
    };
    const Scene scenes[] = {
        {"Arial", 11, 1.0, false, {}, false},       {"Times New Roman", 27, 1.0, true, {7, 3}, false},
        {"Tahoma", 11, 2.0, false, {}, true},       {"Reported", 40, 1.5, false, {-5, 9}, true},
        {"Reported", 40, 1.0, true, {0, 0}, false}, {"Nothing Like It", 33, 2.0, true, {3, -4}, false},
    };
    const QString text = QStringLiteral("AVAWAY fi ffl Wy \u00c5\u00c9 0123");
    for (const Scene &scene : scenes) {
        for (const bool viaDrawText : {false, true}) {
            SCOPED_TRACE(testing::Message() << scene.face << " " << scene.pixels << " px, dpr " << scene.dpr
                                            << (viaDrawText ? ", drawText" : ", textOut"));
            // The image is sized in device pixels and the ratio makes its logical size 420 x 120
            // in every scene. The tinted background makes changes from any text colour visible.
            QImage image(QSize(420, 120) * scene.dpr, QImage::Format_RGB32);
            image.setDevicePixelRatio(scene.dpr);
            image.fill(QColor(250, 240, 200));
            const QImage before = image.copy();
            // A rectangle far from the text: the reported rectangle must still contain it
            // afterwards, so results are added to it, not written over it.
            const QRect passedIn(400, 100, 5, 5);
            QRect reported = passedIn;
            {
                QPainter painter(&image);
                painter.translate(scene.moved);
                TextFont font = fontNamed(QString::fromLatin1(scene.face), scene.pixels, QColor(0, 90, 160));
                font.bold = font.italic = scene.boldItalic;
                // When clipped, the rectangle is 120 wide and half a line high, so drawText cuts
                // the glyphs. textOut uses only the top-left corner.
                const QRect line(10, 10, scene.clipped ? 120 : 400, scene.clipped ? scene.pixels / 2 : 100);
                if (viaDrawText)
                    fonts.drawText(painter, line, font, text, &reported);
                else
                    fonts.textOut(painter, line.topLeft(), font, text, &reported);
            }
            EXPECT_TRUE(reported.contains(passedIn));
            // The reported rectangle is compared in image coordinates without adding the painter's
            // translation, so it must already include that translation. It is scaled by the ratio
            // to reach device pixels.
            const QRectF onDevice(QPointF(reported.topLeft()) * scene.dpr, QSizeF(reported.size()) * scene.dpr);
            int changed = 0, outside = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixel(x, y) == before.pixel(x, y))
                        continue;
                    ++changed;
                    // A changed pixel counts as inside when its centre falls within the reported
                    // rectangle.
                    outside += !onDevice.contains(QPointF(x + 0.5, y + 0.5));
                }
            }
            // Requires real drawing, so that zero pixels outside cannot come from drawing nothing.
            EXPECT_GT(changed, 50);
            EXPECT_EQ(outside, 0);
        }
    }
    fonts.removeFontResource(path);
}

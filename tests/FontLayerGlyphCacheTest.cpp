// The installed faces' rendered glyphs kept between paints: a label drawn
// from kept glyphs has exactly the pixels of one rendered afresh, whatever
// the size, style, device pixel ratio, clip or colour, and what is kept never
// outlives the file it came from, leaks into a loaded file's text or
// outgrows its budget.

#include "platform/linux/GlyphCache.h"
#include "platform/linux/LinuxFontServices.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

const QString kLabel =
    QStringLiteral("DejaVuSans.ttf  (TrueType)  AVAWAY fi ffl Wy \u00c5\u00c9\u01c5 0123456789 - Installed");

struct Scene {
    const char *face;
    int pixels;
    bool bold = false;   // the interface fonts here have no bold: emboldened
    bool italic = false; // nor italic: slanted
    double dpr = 1.0;
    QColor colour = Qt::black;
};

// One label unclipped, one clipped through the middle of its glyphs, one
// half outside the picture, overlapping in a colour that may be translucent.
QImage paint(LinuxFontServices &fonts, const Scene &scene)
{
    QImage image(QSize(420, 90) * scene.dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scene.dpr);
    image.fill(QColor(250, 240, 200));
    QPainter painter(&image);
    TextFont font;
    font.face = QString::fromLatin1(scene.face);
    font.pixelHeight = scene.pixels;
    font.bold = scene.bold;
    font.italic = scene.italic;
    font.color = scene.colour;
    fonts.textOut(painter, QPoint(3, 2), font, kLabel);
    fonts.drawText(painter, QRect(37, 9 + scene.pixels / 3, 151, scene.pixels / 2), font, kLabel);
    fonts.textOut(painter, QPoint(-5, 90 - scene.pixels / 2), font, kLabel);
    painter.setClipRect(QRect(200, 0, 97, 90));
    fonts.textOut(painter, QPoint(180, 30), font, kLabel);
    return image;
}

int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 160;
    return count;
}

} // namespace

TEST(FontLayerGlyphCache, KeptGlyphsDrawTheSamePixelsAsFreshOnes)
{
    const Scene scenes[] = {
        {"Arial", 11},
        {"Tahoma", 11, false, false, 1.0, QColor(200, 0, 0)},
        {"Times New Roman", 27, false, false, 1.0, QColor(0, 90, 160, 150)},
        {"Times New Roman", 33, true, false},
        {"Arial", 11, true, true, 2.0},
        {"Arial", 13, false, true, 1.5, QColor(20, 120, 20, 200)},
        {"Nothing Like It", 96, false, false, 1.25},
        {"Arial", 300}, // above what is kept: drawn afresh every time
    };
    LinuxFontServices fresh(TestEnvironment::instance().fontsFolder, 0);
    LinuxFontServices kept(TestEnvironment::instance().fontsFolder);
    // So small that glyphs are dropped while a single line is drawn.
    LinuxFontServices cramped(TestEnvironment::instance().fontsFolder, 3000);
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(testing::Message() << scene.face << " " << scene.pixels << " px, dpr " << scene.dpr
                                        << (scene.bold ? ", bold" : "") << (scene.italic ? ", italic" : ""));
        const QImage expected = paint(fresh, scene);
        EXPECT_GT(inkedPixels(expected), 200);
        for (LinuxFontServices *fonts : {&kept, &cramped}) {
            EXPECT_TRUE(paint(*fonts, scene) == expected); // rendered and kept
            EXPECT_TRUE(paint(*fonts, scene) == expected); // drawn from what was kept
        }
    }
}

TEST(FontLayerGlyphCache, AnInstalledFileReplacedDrawsItsNewGlyphsAfterARescan)
{
    const QString path = TestEnvironment::instance().fontsFolder + QStringLiteral("/KeptSwap.ttf");
    auto install = [&path](GlyphStyle style) {
        ASSERT_TRUE(writeFile(path, SfntBuilder().setFamily(QStringLiteral("Kept Swap")).setStyle(style).build()));
    };
    const Scene scene{"Kept Swap", 24};
    install(GlyphStyle::Box);
    LinuxFontServices fonts(TestEnvironment::instance().fontsFolder);
    fonts.rescanInstalledFonts();
    const QImage boxes = paint(fonts, scene);
    EXPECT_TRUE(paint(fonts, scene) == boxes);

    install(GlyphStyle::Bar);
    fonts.rescanInstalledFonts();
    const QImage bars = paint(fonts, scene);
    EXPECT_FALSE(bars == boxes);
    LinuxFontServices fresh(TestEnvironment::instance().fontsFolder, 0);
    EXPECT_TRUE(bars == paint(fresh, scene));
    QFile::remove(path);
    fonts.rescanInstalledFonts();
}

TEST(FontLayerGlyphCache, ALoadedFileSharingAnInterfaceNameLeavesNothingBehind)
{
    // A file named like the labels' face draws the labels while it is loaded
    // (loaded files come first); once removed, the labels are the interface
    // font's again, pixel for pixel.
    const QString path = TestEnvironment::makeFolder(QStringLiteral("kept")) + QStringLiteral("/Arial.ttf");
    ASSERT_TRUE(writeFile(path, SfntBuilder().setFamily(QStringLiteral("Arial")).build()));
    const Scene scene{"Arial", 11};
    LinuxFontServices fresh(TestEnvironment::instance().fontsFolder, 0);
    LinuxFontServices fonts(TestEnvironment::instance().fontsFolder);
    const QImage interfaceLabels = paint(fonts, scene);
    ASSERT_TRUE(interfaceLabels == paint(fresh, scene));

    ASSERT_EQ(fonts.addFontResource(path), 1);
    ASSERT_EQ(fresh.addFontResource(path), 1);
    const QImage boxes = paint(fonts, scene);
    EXPECT_FALSE(boxes == interfaceLabels);
    EXPECT_TRUE(boxes == paint(fresh, scene));
    EXPECT_TRUE(fonts.removeFontResource(path));
    EXPECT_TRUE(fresh.removeFontResource(path));
    EXPECT_EQ(fonts.loadedResourceCount(), 0);

    EXPECT_TRUE(paint(fonts, scene) == interfaceLabels);
}

TEST(FontLayerGlyphCache, StaysWithinItsBudgetDroppingTheLeastRecentlyDrawn)
{
    GlyphCache cache(64 * 1024);
    const std::uint32_t face = cache.faceId(QStringLiteral("/fonts/a.ttf"), 0, 1000, 1);
    EXPECT_EQ(cache.faceId(QStringLiteral("/fonts/a.ttf"), 0, 1000, 1), face);
    EXPECT_NE(cache.faceId(QStringLiteral("/fonts/a.ttf"), 0, 1000, 2), face); // the file changed
    auto key = [face](std::uint32_t glyph) {
        GlyphCache::Key k;
        k.face = face;
        k.glyph = glyph;
        k.charSize = 11 * 64;
        return k;
    };
    auto glyph = [] {
        GlyphCache::Glyph g;
        g.width = 20;
        g.rows = 25;
        g.coverage.assign(500, 7);
        return g;
    };
    cache.insert(key(0), glyph());
    for (std::uint32_t id = 1; id < 5000; ++id) {
        ASSERT_TRUE(cache.find(key(0))); // drawn on every line: never dropped
        cache.insert(key(id), glyph());
        ASSERT_LE(cache.bytes(), 64u * 1024u);
    }
    EXPECT_TRUE(cache.find(key(4999)));
    EXPECT_FALSE(cache.find(key(1)));
    ASSERT_TRUE(cache.find(key(0)));
    EXPECT_EQ(cache.find(key(0))->coverage, glyph().coverage);
    cache.clear();
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_FALSE(cache.find(key(4999)));
}

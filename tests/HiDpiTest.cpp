// At a device pixel ratio of 2 (QT_SCALE_FACTOR=2: CTest's HiDpi entry runs
// this suite so) the samples, their icons and the colour grid are drawn at
// the device's resolution, not drawn at 1 and magnified; at 2 and at 1.5 (the
// HiDpiFractional entry) kept rows look as first drawn.
#include "samples/ColorGrid.h"
#include "samples/SampleDelegate.h"
#include "samples/SamplesList.h"
#include "support/MainFormHarness.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>

#include <cmath>

#include <gtest/gtest.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// Of the aligned 2 x 2 device-pixel blocks that hold ink, the share whose four
// pixels differ. A picture drawn at ratio 1 and magnified pixel by pixel has none.
double detailedInkBlocks(const QImage &image, const QRect &deviceArea, const QColor &background)
{
    int inked = 0;
    int detailed = 0;
    const QRect area = deviceArea.intersected(image.rect());
    for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += 2) {
        for (int x = area.left() & ~1; x + 1 <= area.right(); x += 2) {
            const QRgb p[4] = {image.pixel(x, y), image.pixel(x + 1, y), image.pixel(x, y + 1),
                               image.pixel(x + 1, y + 1)};
            bool ink = false;
            for (const QRgb c : p)
                ink = ink || c != background.rgb();
            if (!ink)
                continue;
            ++inked;
            if (p[0] != p[1] || p[0] != p[2] || p[0] != p[3])
                ++detailed;
        }
    }
    return inked == 0 ? 0.0 : double(detailed) / inked;
}

// Of the steps between horizontal neighbours (more than 20 grey levels), the
// share that are steep (more than 100). A picture drawn at ratio 1 and
// smoothly magnified spreads every edge over two device pixels: none are.
double steepSteps(const QImage &image, const QRect &deviceArea)
{
    int steps = 0;
    int steep = 0;
    const QRect area = deviceArea.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x < area.right(); ++x) {
            const int step = std::abs(qGray(image.pixel(x + 1, y)) - qGray(image.pixel(x, y)));
            steps += step > 20;
            steep += step > 100;
        }
    }
    return steps == 0 ? 0.0 : double(steep) / steps;
}

QRect inkBounds(const QImage &image, const QRect &deviceArea, const QColor &background)
{
    QRect bounds;
    const QRect area = deviceArea.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background.rgb())
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QRect onDevice(const QRect &logical)
{
    return QRect(logical.topLeft() * 2, logical.size() * 2);
}

} // namespace

TEST(HiDpi, SamplesAndIconsAreDrawnAtDeviceResolution)
{
    if (qApp->devicePixelRatio() < 2)
        GTEST_SKIP() << "needs QT_SCALE_FACTOR=2 (the HiDpi CTest entry)";
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("hidpi"));
    ASSERT_TRUE(
        QFile::copy(debianFont(QStringLiteral("DejaVuSerif.ttf")), folder + QStringLiteral("/DejaVuSerif.ttf")));
    MainFormHarness h;
    h.openFolder(folder);
    ASSERT_EQ(h.form->fontbox->count(), 1);
    h.form->fontbox->clearSelection();
    const QImage list = h.form->fontbox->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(list.devicePixelRatio(), 2.0);
    h.saveShot(list, QStringLiteral("hidpi-samples"));
    const QColor background = list.pixelColor(list.width() - 2, 1);

    const QRect row = h.rowRect(0);
    // The icon: 14 x 14 at the row's top left.
    const QRect icon = onDevice(QRect(row.left(), row.top(), 14, 14));
    EXPECT_GT(detailedInkBlocks(list, icon, background), 0.3);
    EXPECT_GT(steepSteps(list, icon), 0.06);
    // The sample line, below the label line.
    const QRect sample = onDevice(QRect(row.left(), row.top() + 16, row.width(), row.height() - 16));
    EXPECT_GT(detailedInkBlocks(list, sample, background), 0.3);
    EXPECT_GT(steepSteps(list, sample), 0.3);
    // 20 points are 27 pixels, 54 on the device: "Typoscope by Korvanta" spans
    // ascender to descender.
    const QRect ink = inkBounds(list, sample, background);
    EXPECT_GT(ink.height(), 40);
    EXPECT_LT(ink.height(), 70);
}

TEST(HiDpi, ColourGridCellsAreSolidAtDeviceResolution)
{
    if (qApp->devicePixelRatio() < 2)
        GTEST_SKIP() << "needs QT_SCALE_FACTOR=2 (the HiDpi CTest entry)";
    ColorGrid grid;
    grid.resize(15, 16 * 23 + 5); // cells of 23 and 24 pixels
    grid.setForegroundIndex(0);
    grid.setBackgroundIndex(15);
    const QImage image = grid.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), grid.size() * 2);
    const QColor border(128, 128, 128);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const QColor colour = ColorGrid::paletteColors()[std::size_t(i)];
        // Sixteen rows of whole pixels, top to bottom.
        const QRect logicalCell(0, i * grid.height() / 16, grid.width(),
                                (i + 1) * grid.height() / 16 - i * grid.height() / 16);
        const QRect cell = onDevice(logicalCell);
        // Inside the one-pixel border (two device pixels) every pixel is the
        // cell's colour, except the marks of the chosen cells.
        const QRect inside = cell.adjusted(2, 2, -2, -2);
        const QRect mark = onDevice(QRect(logicalCell.center() - QPoint(4, 4), QSize(9, 9)));
        int wrong = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if ((i != 0 && i != 15) || !mark.contains(x, y))
                    wrong += image.pixelColor(x, y) != colour;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(image.pixelColor(0, cell.top() + cell.height() / 2), border);
        EXPECT_EQ(image.pixelColor(cell.center().x(), cell.top()), border);
    }
}

TEST(HiDpi, AKeptRowIsCopiedExactlyAsItWasFirstDrawn)
{
    // At 2 a row of known height is drawn straight onto the window and kept
    // from there; at 1.5 rows start between device pixels, and a row must not
    // shift when its kept copy replaces its first drawing (a caret step, a
    // hover). At 2 the list must look as when drawn without keeping.
    const qreal ratio = qApp->devicePixelRatio();
    if (ratio == 1)
        GTEST_SKIP() << "needs a QT_SCALE_FACTOR (the HiDpi and HiDpiFractional CTest entries)";
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("hidpi-kept"));
    for (const char *name : {"DejaVuSerif.ttf", "DejaVuSans.ttf", "DejaVuSansMono.ttf"})
        ASSERT_TRUE(
            QFile::copy(debianFont(QString::fromLatin1(name)), folder + QLatin1Char('/') + QString::fromLatin1(name)));
    writeFile(folder + QStringLiteral("/tall.ttf"),
              SfntBuilder().setFamily(QStringLiteral("Tall")).setAscender(1100).setDescender(400).build());
    MainFormHarness h;
    h.openFolder(folder);
    SamplesList *list = h.form->fontbox;
    list->setFocus();
    list->setCaretIndex(1);
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    auto grab = [list] { return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    auto *drawing = static_cast<SampleDelegate *>(list->itemDelegate());
    drawing->setCacheEnabled(false);
    grab();
    const QImage unkept = grab();
    drawing->setCacheEnabled(true);
    list->clearSampleCache();
    const QImage fresh = grab();
    EXPECT_GT(list->sampleCache().size(), 0);
    const QImage copied = grab();
    ASSERT_EQ(fresh.devicePixelRatio(), ratio);
    // Between device pixels a row is drawn on a canvas of its own, and its
    // edge pixels may blend differently from a row drawn where it lies.
    if (ratio == std::floor(ratio)) {
        EXPECT_TRUE(fresh == unkept);
    }
    EXPECT_TRUE(fresh == copied);
}

/*
 * Draws the small sample-list icons in code and keeps each finished image in a static hash keyed
 * by icon index and device pixel ratio. sampleIcon maps a bad index to 6, returns a cached image
 * when one exists, and otherwise paints a transparent image 16 logical units square with drawIcon
 * and stores it. drawIcon picks one picture per index; most share the pale tile and the centred
 * bold letter helpers.
 */
#include "samples/SampleIcons.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace typoscope {
namespace {

// Tile fill, tile edge and the red letter colour, shared by several icons.
const QColor kTile(246, 243, 228);
const QColor kTileEdge(190, 184, 160);
const QColor kRed(200, 30, 30);

void paleTile(QPainter &p)
{
    p.setPen(QPen(kTileEdge, 0.8));
    p.setBrush(kTile);
    // With a 0.8 pen on a rectangle from 0.5 to 15.5, the stroke spans 0.1 to 15.9, so the edge
    // stays inside the 16-unit square.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2.5, 2.5);
}

void letter(QPainter &p, const QString &text, const QColor &color, const QRectF &box, bool italic = false,
            int weight = QFont::Bold, qreal pixelSize = 12)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // setPixelSize takes an int, so a fractional size is rounded here.
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
}

void drawIcon(QPainter &p, int index)
{
    const QRectF full(0, 0, 16, 16);
    switch (index) {
    case 0: // loaded, no family under the face
        paleTile(p);
        letter(p, QStringLiteral("V"), kRed, full);
        break;
    case 1: // device font
        paleTile(p);
        // The box is raised by one unit to lift the italic lowercase letter.
        letter(p, QStringLiteral("a"), kRed, full.adjusted(0, -1, 0, 0), true);
        break;
    case 2: // raster font
        paleTile(p);
        letter(p, QStringLiteral("A"), kRed, full);
        break;
    case 3: // TrueType: two overlapping Ts, grey and blue
        paleTile(p);
        // The two boxes are offset 2 units in opposite directions, so the grey T sits up-left and
        // the blue T sits down-right over it.
        letter(p, QStringLiteral("T"), QColor(140, 140, 140), QRectF(-2, -2, 16, 16));
        letter(p, QStringLiteral("T"), QColor(30, 80, 200), QRectF(2, 2, 16, 16));
        break;
    case 4:   // OpenType with PostScript outlines: dark O with violet
    case 5: { // OpenType with TrueType outlines: dark O with green
        paleTile(p);
        const QColor accent = index == 4 ? QColor(140, 60, 190) : QColor(40, 150, 60);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(40, 40, 50), 2.2));
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.setPen(QPen(accent, 1.6));
        // Qt gives arc angles in sixteenths of a degree: the accent starts at 30 degrees and spans
        // 120, over the top of the ring.
        p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 120 * 16);
        break;
    }
    case 7: { // folder with a coloured emblem (not used by the list)
        QPainterPath folder;
        folder.moveTo(1, 4);
        folder.lineTo(6, 4);
        folder.lineTo(7.5, 5.5);
        folder.lineTo(15, 5.5);
        folder.lineTo(15, 14);
        folder.lineTo(1, 14);
        folder.closeSubpath();
        p.setPen(QPen(QColor(170, 130, 20), 0.8));
        p.setBrush(QColor(250, 205, 60));
        p.drawPath(folder);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 120, 220));
        p.drawEllipse(QRectF(9, 8, 5, 5));
        break;
    }
    case 8: // loaded, no family resolved: white ! on a red disc
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 30, 30));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        letter(p, QStringLiteral("!"), Qt::white, full);
        break;
    // Index 6 and any index with no case of its own land here.
    case 6:
    default: { // failed to load: red ? on a yellow chequered disc
        QPainterPath disc;
        disc.addEllipse(QRectF(0.5, 0.5, 15, 15));
        // Clipping to the disc rounds the grid: 4 by 4 squares of 4 units cover 16 by 16, and the
        // colour alternates with the parity of x + y.
        p.setClipPath(disc);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x)
                p.fillRect(QRectF(x * 4, y * 4, 4, 4), (x + y) % 2 ? QColor(250, 220, 60) : QColor(255, 240, 150));
        }
        // Clipping is turned off first so the outline stroke is not cut at the disc edge.
        p.setClipping(false);
        p.setPen(QPen(QColor(190, 150, 20), 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(disc);
        letter(p, QStringLiteral("?"), kRed, full);
        break;
    }
    }
}

} // namespace

QImage sampleIcon(int index, qreal devicePixelRatio)
{
    if (index < 0 || index >= kSampleIconCount)
        index = 6;
    // Images, not pixmaps: the cache outlives the application object.
    static QHash<QPair<int, int>, QImage> cache;
    // The ratio is rounded to hundredths for the key, so 1.25 gives 125 and 1.5 gives 150.
    const QPair<int, int> key(index, qRound(devicePixelRatio * 100));
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    // At ratio 1.5 the image is 24 by 24 pixels, which setDevicePixelRatio turns back into 16
    // logical units.
    QImage image(QSize(16, 16) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own scope, so painting ends before the image is cached and
        // returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        drawIcon(painter, index);
    }
    cache.insert(key, image);
    return image;
}

} // namespace typoscope

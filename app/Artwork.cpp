/*
 * Draws the program's own artwork with QPainter: the splash picture, two small about-box icons and
 * the program icon. Each public painter saves the painter state, turns on antialiasing, works in
 * coordinates derived from the given rectangle and restores the state, so callers keep their own
 * pen, brush and transform. All text goes through artworkFont, whose family comes from
 * substituteFamily and whose pixel size is at least 1. The program icon is a QIcon backed by
 * ProgramIconEngine, which paints only on request and keeps one pixmap per square side.
 */
#include "app/Artwork.h"
#include "platform/InterfaceFonts.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace typoscope {
namespace {

// The serif flag chooses between two families, each passed through substituteFamily. The pixel
// size is rounded and kept at least 1, so a tiny area asking for 0.4 px still gets a 1-pixel font
// rather than a size of 0.
QFont artworkFont(bool serif, qreal pixelSize, int weight = QFont::Normal)
{
    QFont font;
    // Resolved by the system's substitution: a family the toolkit finds at once.
    font.setFamily(substituteFamily(serif ? QStringLiteral("Liberation Serif") : QStringLiteral("Liberation Sans")));
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// A magnifying lens over a glyph: the "scope" of the name.
// handleSide: +1 for a handle to the lower right, -1 to the lower left.
void paintLens(QPainter &p, const QPointF &centre, qreal radius, const QColor &rim, int handleSide = 1)
{
    // The highlight's centre sits a third of the radius up and to the left, and its gradient
    // reaches 1.2 radii, so the glass brightens toward its upper left. The rim pen is a sixth of
    // the radius wide.
    QRadialGradient glass(centre - QPointF(radius / 3, radius / 3), radius * 1.2);
    glass.setColorAt(0, QColor(255, 255, 255, 70));
    glass.setColorAt(1, QColor(255, 255, 255, 10));
    p.setBrush(glass);
    p.setPen(QPen(rim, radius / 6));
    p.drawEllipse(centre, radius, radius);
    // The handle starts 0.72 radius along both axes, just past the rim on the diagonal (0.72·√2 ≈
    // 1.02), and runs a further 0.7 radius outward. handleSide mirrors only the x offsets: with
    // radius 12 and handleSide -1 the handle runs from centre+(-8.64, 8.64) to centre+(-17.04,
    // 17.04).
    const QPointF from = centre + QPointF(handleSide * radius * 0.72, radius * 0.72);
    p.setPen(QPen(rim, radius / 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, from + QPointF(handleSide * radius * 0.7, radius * 0.7));
}

} // namespace

// The clip keeps every stroke inside area, and the translation lets every coordinate below be a
// fraction of the area's width w and height h.
void paintSplashPicture(QPainter &p, const QRect &area)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(area);
    const qreal w = area.width();
    const qreal h = area.height();
    p.translate(area.topLeft());

    // The gradient runs along the diagonal, from dark at the top left to light at the bottom
    // right.
    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(21, 39, 74));
    sky.setColorAt(0.6, QColor(44, 79, 133));
    sky.setColorAt(1, QColor(96, 139, 196));
    p.fillRect(QRectF(0, 0, w, h), sky);

    // Guide lines of a type specimen: ascender, x-height, baseline, descender.
    const qreal baseline = h * 0.58;
    // The em is half the height and the baseline sits at 58% of it. For a 300-pixel-high area the
    // baseline is at 174, and the dashed guides are at 174−111=63, 174−72=102 and 174+33=207.
    const qreal em = h * 0.5;
    p.setPen(QPen(QColor(255, 255, 255, 45), 1, Qt::DashLine));
    for (const qreal y : {baseline - em * 0.74, baseline - em * 0.48, baseline + em * 0.22})
        p.drawLine(QPointF(0, y), QPointF(w, y));
    // The baseline is left out of the dashed loop and drawn here, solid and coloured, over the
    // guides.
    p.setPen(QPen(QColor(255, 209, 102, 150), 1.5));
    p.drawLine(QPointF(0, baseline), QPointF(w, baseline));

    // Large specimen letters, faint, behind the name; the lower right is the
    // version panel's.
    p.setFont(artworkFont(true, em * 1.25));
    p.setPen(QColor(255, 255, 255, 45));
    p.drawText(QPointF(w * 0.6, baseline), QStringLiteral("Rg"));

    // The lens goes in the upper right with its handle pointing to the lower left (handleSide -1),
    // so it grows away from the right edge.
    paintLens(p, QPointF(w * 0.8, h * 0.3), em * 0.27, QColor(255, 209, 102), -1);

    // The name and what it does.
    p.setFont(artworkFont(false, h * 0.19, QFont::Bold));
    p.setPen(Qt::white);
    // Positions are fractions of the area too, so the text scales with the splash; the tagline
    // starts a little right of the name.
    p.drawText(QPointF(w * 0.05, h * 0.26), QStringLiteral("Typoscope"));
    p.setFont(artworkFont(false, h * 0.065));
    p.setPen(QColor(214, 228, 247));
    p.drawText(QPointF(w * 0.055, h * 0.36), QStringLiteral("font previewer and manager"));
    p.setFont(artworkFont(true, h * 0.06, QFont::Normal));
    p.setPen(QColor(255, 209, 102));
    p.drawText(QPointF(w * 0.055, h * 0.93), QStringLiteral("Korvanta"));
    p.restore();
}

// Draws a globe: a filled circle inset 2 px on every side, an inner ellipse half as wide for a
// meridian, the two axes, and two parallels 27% of the height above and below the centre, each
// inset 2.5 px from the box at both ends.
void paintWebIcon(QPainter &p, const QRect &area)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(area).adjusted(2, 2, -2, -2);
    p.setBrush(QColor(46, 96, 160));
    p.setPen(QPen(Qt::white, 1.6));
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1.1));
    p.drawEllipse(QRectF(r.center().x() - r.width() / 4, r.top(), r.width() / 2, r.height()));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    const qreal dy = r.height() * 0.27;
    p.drawLine(QPointF(r.left() + 2.5, r.center().y() - dy), QPointF(r.right() - 2.5, r.center().y() - dy));
    p.drawLine(QPointF(r.left() + 2.5, r.center().y() + dy), QPointF(r.right() - 2.5, r.center().y() + dy));
    p.restore();
}

void paintMailIcon(QPainter &p, const QRect &area)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The body is inset 1.5 px left and right and 5 px top and bottom, so a 20×20 area gives a
    // 17×10 envelope. The flap is an open path from the top corners down to 1 px below the centre,
    // stroked with no fill.
    const QRectF r = QRectF(area).adjusted(1.5, 5, -1.5, -5);
    p.setBrush(QColor(250, 246, 230));
    p.setPen(QPen(QColor(40, 56, 86), 1.2));
    p.drawRoundedRect(r, 1.5, 1.5);
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    flap.lineTo(r.center().x(), r.center().y() + 1);
    flap.lineTo(r.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
    p.restore();
}

namespace {

// Paints a size×size icon at the painter's origin: a rounded square with a corner radius of 18% of
// the side, a bold serif letter confined to the left 80% and lifted by 6%, and the lens at the
// lower right. At 32 px the letter is 19.84 → 20 px and the lens radius is 5.44.
void paintProgramIcon(QPainter &p, int size)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient fill(0, 0, 0, s);
    fill.setColorAt(0, QColor(60, 104, 168));
    fill.setColorAt(1, QColor(26, 48, 90));
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);
    p.setFont(artworkFont(true, s * 0.62, QFont::Bold));
    p.setPen(Qt::white);
    p.drawText(QRectF(0, -s * 0.06, s * 0.8, s), Qt::AlignCenter, QStringLiteral("A"));
    paintLens(p, QPointF(s * 0.62, s * 0.6), s * 0.17, QColor(255, 209, 102));
    p.restore();
}

// Draws the icon at a size only when something asks for it: every size drawn
// ahead would set up a face of its own, and each costs a search through all
// installed fonts; where no tray shows the icon, nothing is drawn at all.
class ProgramIconEngine : public QIconEngine {
public:
    // Draws straight into the target and skips the cache. The translation moves the origin to the
    // rect's corner, and the smaller side sets the size, so a non-square rect gets a square icon
    // at its top left.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->translate(rect.topLeft());
        paintProgramIcon(*painter, std::min(rect.width(), rect.height()));
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // The side is the smaller dimension and at least 1, so a 0×0 request still yields a 1×1
        // pixmap, and 48×32 shares the cached 32 entry with 32×32.
        const int side = std::max(1, std::min(size.width(), size.height()));
        // operator[] inserts a null pixmap for a new side, which the isNull test then fills. The
        // reference points into the hash, so the drawing stays cached.
        QPixmap &drawn = m_drawn[side];
        if (drawn.isNull()) {
            drawn = QPixmap(side, side);
            drawn.fill(Qt::transparent);
            QPainter p(&drawn);
            paintProgramIcon(p, side);
        }
        // The current style derives the disabled and selected looks from the cached normal
        // drawing, using the application palette; every other mode returns the cache as it is.
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return QApplication::style()->generatedIconPixmap(mode, drawn, &option);
        }
        return drawn;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // Reports a square of the smaller side, as pixmap draws, but without pixmap's lower bound
        // of 1.
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // The advertised sizes are a fixed list; any other size is still drawn when it is asked
        // for.
        QList<QSize> sizes;
        for (const int size : {16, 22, 32, 48, 64, 128})
            sizes.append(QSize(size, size));
        return sizes;
    }
    QString key() const override { return QStringLiteral("typoscope-program-icon"); }
    // A clone starts with an empty cache.
    QIconEngine *clone() const override { return new ProgramIconEngine; }

private:
    // Pixmaps keyed by side in pixels, filled by pixmap() and kept for the engine's lifetime.
    QHash<int, QPixmap> m_drawn;
};

} // namespace

QIcon programIcon()
{
    // The QIcon owns the engine; nothing is drawn until some size is requested.
    return QIcon(new ProgramIconEngine);
}

} // namespace typoscope

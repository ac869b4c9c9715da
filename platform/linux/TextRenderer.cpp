#include "platform/linux/TextRenderer.h"

#include "platform/linux/GlyphCache.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QtEndian>

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace typoscope {
namespace {

// FreeType's sizes are 16-bit and a glyph bitmap grows with the square of
// the size: above this em size outlines are loaded at it and scaled up, and
// only the visible part is ever rasterised.
constexpr double kMaxLoadPpem = 2048.0;
constexpr int kMaxImageSide = 16384;
// The line buffer is kept between paints up to this size (a wide line).
constexpr size_t kKeptScratchPixels = 4096 * 256;
// FT_Outline_Embolden strength as a fraction of the em, as FreeType's own
// emboldening uses; and the slant of a synthetic italic (about 12 degrees).
constexpr int kEmboldenDivisor = 24;
constexpr double kSlant = 0.2126;
// Glyphs are cached up to this em size in device pixels and this many
// pixels each: above them a glyph's pixels cost more memory than rendering
// it again costs time.
constexpr double kMaxCachedPpem = 128.0;
constexpr int kMaxCachedGlyphPixels = 256 * 1024;
// A quarter pixel in 26.6.
constexpr long kQuarter = 16;

struct SizeSetup {
    bool ok = false;
    bool bitmapFont = false;
    double ppem = 0;         // the em height asked for, in device pixels
    double outlineScale = 1; // applied to outlines loaded at a capped size
    double bitmapScale = 1;  // applied to colour bitmap strikes
    FT_F26Dot6 charSize = 0; // what FreeType was set to, for outline fonts
    int loadFlags = FT_LOAD_DEFAULT;
};

struct LineMetrics {
    int ascent = 0;  // logical pixels
    int descent = 0; // logical pixels
};

SizeSetup setSize(freetype::Face &face, double ppem)
{
    FT_Face ft = face.get();
    SizeSetup setup;
    setup.ppem = ppem;
    const int colour = FT_HAS_COLOR(ft) ? FT_LOAD_COLOR : 0;
    if (FT_IS_SCALABLE(ft) && ft->units_per_EM > 0) {
        const double loadPpem = std::min(ppem, kMaxLoadPpem);
        const auto size = static_cast<FT_F26Dot6>(std::max(1L, std::lround(loadPpem * 64)));
        if (!face.setCharSize(size))
            return setup;
        setup.charSize = size;
        setup.outlineScale = ppem / loadPpem;
        setup.loadFlags =
            (setup.outlineScale > 1.0 ? FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP : FT_LOAD_TARGET_LIGHT) | colour;
        setup.ok = true;
        return setup;
    }
    if (ft->num_fixed_sizes <= 0 || !ft->available_sizes)
        return setup;
    // The largest strike not above the size asked for, else the smallest.
    int best = -1;
    int smallest = 0;
    for (int i = 0; i < ft->num_fixed_sizes; ++i) {
        const double strike = ft->available_sizes[i].y_ppem / 64.0;
        if (strike < ft->available_sizes[smallest].y_ppem / 64.0)
            smallest = i;
        if (strike <= ppem && (best < 0 || strike > ft->available_sizes[best].y_ppem / 64.0))
            best = i;
    }
    if (best < 0)
        best = smallest;
    if (!face.selectStrike(best))
        return setup;
    setup.bitmapFont = true;
    const double strikePpem = ft->available_sizes[best].y_ppem / 64.0;
    // Colour strikes (emoji) are scaled to the size; other bitmap fonts keep
    // their pixels, as raster fonts do.
    if (colour && strikePpem > 0)
        setup.bitmapScale = ppem / strikePpem;
    setup.loadFlags = FT_LOAD_DEFAULT | colour;
    setup.ok = true;
    return setup;
}

// Rounded, and bounded so that ascent + descent cannot overflow however
// large the size or the font's metrics.
int toPixels(double value)
{
    constexpr double kLimit = 1 << 29;
    return static_cast<int>(std::lround(std::clamp(value, -kLimit, kLimit)));
}

LineMetrics lineMetrics(FT_Face ft, const SizeSetup &setup, int pixelHeight, double dpr)
{
    LineMetrics metrics;
    if (!setup.bitmapFont) {
        double ascent = ft->ascender;
        double descent = -ft->descender;
        const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
        }
        const double scale = static_cast<double>(pixelHeight) / ft->units_per_EM;
        metrics.ascent = toPixels(ascent * scale);
        metrics.descent = toPixels(descent * scale);
    } else {
        const double scale = setup.bitmapScale / dpr;
        metrics.ascent = toPixels(ft->size->metrics.ascender / 64.0 * scale);
        metrics.descent = toPixels(-ft->size->metrics.descender / 64.0 * scale);
    }
    return metrics;
}

QSizeF logicalDeviceSize(QPaintDevice *device, double dpr)
{
    switch (device->devType()) {
    case QInternal::Image:
    case QInternal::Pixmap:
        // These report their size in pixels, not in logical units.
        return QSizeF(device->width() / dpr, device->height() / dpr);
    default:
        return QSizeF(device->width(), device->height());
    }
}

// value * by / 255, rounded.
inline unsigned multiply255(unsigned value, unsigned by)
{
    const unsigned t = value * by + 128;
    return (t + (t >> 8)) >> 8;
}

// A premultiplied colour scaled by coverage.
inline quint32 scaledColour(quint32 colour, unsigned coverage)
{
    if (coverage == 255)
        return colour;
    quint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= static_cast<quint32>(multiply255((colour >> shift) & 0xFF, coverage)) << shift;
    return out;
}

// Source-over of a premultiplied source.
inline void blendOver(quint32 &dst, quint32 source)
{
    const unsigned inverse = 255 - (source >> 24);
    if (inverse == 0 || dst == 0) {
        dst = source;
        return;
    }
    quint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned sum = ((source >> shift) & 0xFF) + multiply255((dst >> shift) & 0xFF, inverse);
        out |= static_cast<quint32>(std::min(255u, sum)) << shift;
    }
    dst = out;
}

inline void blend(quint32 &dst, quint32 colour, unsigned coverage)
{
    if (coverage != 0)
        blendOver(dst, scaledColour(colour, coverage));
}

struct SpanTarget {
    quint32 *pixels;
    int width;
    int height;
    const std::array<quint32, 256> &shades; // the colour at each coverage
    // The pixels drawn on, columns left .. right - 1 and rows top ..
    // bottom - 1: only they are composited.
    int left = std::numeric_limits<int>::max();
    int right = 0;
    int top = std::numeric_limits<int>::max();
    int bottom = 0;

    void touch(int fromX, int toX, int fromRow, int toRow)
    {
        left = std::min(left, fromX);
        right = std::max(right, toX);
        top = std::min(top, fromRow);
        bottom = std::max(bottom, toRow);
    }
};

// Whether an outline whose lowest, leftmost point is in pixel (left,
// bottom) of its own frame lies, moved by (wholeX, wholeY) pixels, wholly at
// non-negative coordinates. Moving an outline by whole pixels moves its
// coverage unchanged only while no coordinate changes sign: FreeType halves
// the sum of two TrueType off-curve points rounding toward zero.
bool nonNegative(long left, long bottom, long wholeX, long wholeY)
{
    return left + wholeX >= 0 && bottom + wholeY >= 0;
}

// Renders an outline's antialiased coverage over the pixels in columns left
// .. left + width - 1 and rows bottom .. bottom + rows - 1 of its frame (y
// up) into glyph, top row first: FreeType writes the bitmap itself, clipped
// to it. The outline is left moved by (-left, -bottom) pixels. False when
// the rasteriser fails. Inlined into both callers: it runs for every glyph
// of every sample line, and as a call of its own it measurably slowed them.
[[gnu::always_inline]] inline bool renderCoverage(FT_Outline &outline, long left, long bottom, long width, long rows,
                                                  GlyphCache::Glyph &glyph)
{
    glyph.left = static_cast<int>(left);
    glyph.top = static_cast<int>(bottom + rows);
    glyph.width = static_cast<int>(width);
    glyph.rows = static_cast<int>(rows);
    glyph.coverage.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(rows);
    bitmap.width = static_cast<unsigned>(width);
    bitmap.pitch = static_cast<int>(width); // top row first
    bitmap.buffer = glyph.coverage.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Raster_Params params{};
    params.source = &outline;
    params.target = &bitmap;
    params.flags = FT_RASTER_FLAG_AA;
    FT_Outline_Translate(&outline, -left * 64, -bottom * 64);
    return FT_Outline_Render(freetype::library(), &outline, &params) == 0;
}

// The coverage of an outline placed at its subpixel position, rendered as a
// glyph drawn afresh is. nullopt when the glyph is too large to keep or the
// rasteriser fails.
std::optional<GlyphCache::Glyph> rasterise(FT_Outline &outline, const FT_BBox &box)
{
    GlyphCache::Glyph glyph;
    if (box.xMin >= box.xMax || box.yMin >= box.yMax)
        return glyph;
    const FT_Pos left = box.xMin >> 6;
    const FT_Pos bottom = box.yMin >> 6;
    const FT_Pos width = ((box.xMax + 63) >> 6) - left;
    const FT_Pos rows = ((box.yMax + 63) >> 6) - bottom;
    if (width * rows > kMaxCachedGlyphPixels)
        return std::nullopt;
    const bool rendered = renderCoverage(outline, left, bottom, width, rows, glyph);
    FT_Outline_Translate(&outline, left * 64, bottom * 64);
    if (!rendered)
        return std::nullopt;
    return glyph;
}

// Blends a cached glyph whose pen lies at whole pixel (penX, penY) of the
// target, y up, pixel by pixel: a pixel no other glyph reached takes the
// shade itself, any other is blended over. True when it touched it.
bool drawCoverage(SpanTarget &target, const GlyphCache::Glyph &glyph, long penX, long penY)
{
    const long x0 = penX + glyph.left;
    const long from = std::max(0L, -x0);
    const long to = std::min<long>(glyph.width, target.width - x0);
    if (from >= to)
        return false;
    // The glyph's rows that lie on the target, top first.
    const long topRow = target.height - 1 - (penY + glyph.top - 1);
    const long firstRow = std::max(0L, -topRow);
    const long endRow = std::min<long>(glyph.rows, target.height - topRow);
    if (firstRow >= endRow)
        return false;
    for (long r = firstRow; r < endRow; ++r) {
        quint32 *line = target.pixels + static_cast<size_t>(topRow + r) * static_cast<size_t>(target.width);
        const std::uint8_t *coverage =
            glyph.coverage.data() + static_cast<size_t>(r) * static_cast<size_t>(glyph.width);
        quint32 *out = line + x0;
        for (long c = from; c < to; ++c) {
            // Mostly onto pixels no other glyph reached: the shade itself
            // (transparent for no coverage), without a guess on the coverage.
            const quint32 source = target.shades[coverage[c]];
            if (out[c] == 0)
                out[c] = source;
            else if (source != 0)
                blendOver(out[c], source);
        }
    }
    target.touch(static_cast<int>(x0 + from), static_cast<int>(x0 + to), static_cast<int>(topRow + firstRow),
                 static_cast<int>(topRow + endRow));
    return true;
}

const unsigned char *bitmapRow(const FT_Bitmap &bitmap, unsigned row)
{
    if (bitmap.pitch >= 0)
        return bitmap.buffer + static_cast<size_t>(row) * static_cast<size_t>(bitmap.pitch);
    return bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - row) * static_cast<size_t>(-bitmap.pitch);
}

unsigned bitmapCoverage(const FT_Bitmap &bitmap, const unsigned char *row, unsigned x)
{
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        return (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    if (bitmap.num_grays > 1 && bitmap.num_grays != 256)
        return row[x] * 255u / (bitmap.num_grays - 1);
    return row[x];
}

// A glyph bitmap as a premultiplied image in the line's colour (colour
// glyphs keep their own colours); null for pixel modes we do not draw.
QImage glyphImage(const FT_Bitmap &bitmap, quint32 colour)
{
    if (bitmap.width == 0 || bitmap.rows == 0 || !bitmap.buffer)
        return {};
    QImage image(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char *row = bitmapRow(bitmap, y);
        auto *out = reinterpret_cast<quint32 *>(image.scanLine(static_cast<int>(y)));
        if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
            // Premultiplied BGRA in memory is ARGB32_Premultiplied on little-endian.
            for (unsigned x = 0; x < bitmap.width; ++x)
                out[x] = qFromLittleEndian<quint32>(row + 4 * x);
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO || bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (unsigned x = 0; x < bitmap.width; ++x) {
                out[x] = 0;
                blend(out[x], colour, bitmapCoverage(bitmap, row, x));
            }
        } else {
            return {};
        }
    }
    return image;
}

// A glyph at its pen position on the line, in device pixels, y down.
struct PlacedGlyph {
    unsigned glyph;
    double x, y;
};

// Where a glyph may put ink around its pen position, in device pixels, y down.
struct InkReach {
    double left, right, top, bottom;
};

// What one line needs from its face at the size being drawn.
struct LineFace {
    FT_Face ft;
    const SizeSetup &setup;
    LineStyle style;
};

// What can be seen of the painter's device, in its logical units.
QRectF visibleArea(QPainter &painter, QPaintDevice *device, double dpr, const QRectF *clip)
{
    bool invertible = false;
    const QTransform toLogical = painter.worldTransform().inverted(&invertible);
    if (!invertible)
        return {};
    QRectF visible = toLogical.mapRect(QRectF(QPointF(0, 0), logicalDeviceSize(device, dpr)));
    if (painter.hasClipping())
        visible &= painter.clipBoundingRect();
    if (clip)
        visible &= *clip;
    return visible;
}

// HarfBuzz shapes the text through FreeType with the load flags the glyphs
// are drawn with; false when the face has no HarfBuzz font.
bool shape(freetype::Face &face, const SizeSetup &setup, const QString &text, hb_buffer_t *buffer)
{
    hb_font_t *hbFont = face.harfBuzzFont(setup.loadFlags);
    if (!hbFont)
        return false;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), static_cast<int>(text.size()), 0,
                        static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hbFont, buffer, nullptr, 0);
    return true;
}

// The face's bounding box, or a generous guess for bitmaps, widened by what
// emboldening and slanting add.
InkReach inkReach(const LineFace &line)
{
    const FT_Face ft = line.ft;
    const SizeSetup &setup = line.setup;
    InkReach reach;
    if (!setup.bitmapFont && ft->bbox.xMax > ft->bbox.xMin && ft->bbox.yMax > ft->bbox.yMin) {
        const double unit = setup.ppem / ft->units_per_EM;
        reach = {ft->bbox.xMin * unit, ft->bbox.xMax * unit, -ft->bbox.yMax * unit, -ft->bbox.yMin * unit};
    } else {
        const double em = setup.bitmapFont ? ft->size->metrics.y_ppem * setup.bitmapScale : setup.ppem;
        reach = {-em, 2 * em, -2 * em, em};
    }
    const double emboldening = line.style.emboldened ? setup.ppem / kEmboldenDivisor : 0;
    reach.left -= 2 + emboldening;
    reach.right += 2 + emboldening + (line.style.slanted ? kSlant * std::max(0.0, -reach.top) : 0);
    reach.top -= 2 + emboldening;
    reach.bottom += 2 + emboldening;
    return reach;
}

// Each shaped glyph at its pen position from the line's origin (device
// pixels); returns the union of where they may put ink.
QRectF place(hb_buffer_t *buffer, const SizeSetup &setup, QPointF origin, const InkReach &reach,
             std::vector<PlacedGlyph> &placed)
{
    unsigned glyphCount = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &glyphCount);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &glyphCount);
    const double positionScale = setup.bitmapFont ? setup.bitmapScale : setup.outlineScale;
    placed.clear();
    placed.reserve(glyphCount);
    double penX = 0, penY = 0;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double left = kNone, right = -kNone, top = kNone, bottom = -kNone;
    for (unsigned i = 0; i < glyphCount; ++i) {
        const double x = origin.x() + (penX + positions[i].x_offset) / 64.0 * positionScale;
        const double y = origin.y() - (penY + positions[i].y_offset) / 64.0 * positionScale;
        penX += positions[i].x_advance;
        penY += positions[i].y_advance;
        placed.push_back({infos[i].codepoint, x, y});
        left = std::min(left, x + reach.left);
        right = std::max(right, x + reach.right);
        top = std::min(top, y + reach.top);
        bottom = std::max(bottom, y + reach.bottom);
    }
    if (placed.empty())
        return {};
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The device pixels to rasterise: the ink that can be seen, bounded in size.
QRect rasterArea(const QRectF &ink, const QRectF &visibleDevice)
{
    const QRectF area = ink & visibleDevice;
    if (area.isEmpty())
        return {};
    const int left = static_cast<int>(std::floor(area.left()));
    const int top = static_cast<int>(std::floor(area.top()));
    const int width = std::min(kMaxImageSide, static_cast<int>(std::ceil(area.right())) - left);
    const int rows = std::min(kMaxImageSide, static_cast<int>(std::ceil(area.bottom())) - top);
    if (width <= 0 || rows <= 0)
        return {};
    return QRect(left, top, width, rows);
}

// The line's pixels, cleared, with the shades of its colour.
struct LineImage {
    QImage image; // over target.pixels
    SpanTarget target;
    quint32 colour;
    GlyphCache::Glyph &freshGlyph;
};

// Rasterises an outline placed on the line image (26.6, y up) over the part
// of the image it covers, then blends that as a cached glyph is blended.
bool drawFreshGlyph(FT_Outline &outline, const FT_BBox &box, LineImage &out)
{
    // left and bottom are 0 or within the outline's box: no coordinate
    // changes sign, so the coverage moves unchanged (see nonNegative).
    const long left = std::max(0L, static_cast<long>(box.xMin >> 6));
    const long bottom = std::max(0L, static_cast<long>(box.yMin >> 6));
    const long right = std::min<long>(out.target.width, (box.xMax + 63) >> 6);
    const long top = std::min<long>(out.target.height, (box.yMax + 63) >> 6);
    if (left >= right || bottom >= top)
        return false;
    GlyphCache::Glyph &glyph = out.freshGlyph;
    const bool drawn = renderCoverage(outline, left, bottom, right - left, top - bottom, glyph) &&
                       drawCoverage(out.target, glyph, 0, 0);
    // The scratch is kept between glyphs up to a large glyph's size, as the
    // line's pixels are.
    if (glyph.coverage.capacity() > kKeptScratchPixels)
        glyph.coverage = {};
    return drawn;
}

// Draws the outline glyph just loaded with its pen at subpixel (penX, penY)
// of the line image (26.6, y up); with a cache key, the rendered glyph is
// kept for the next paint. True when it drew.
bool drawOutlineGlyph(const LineFace &line, long penX, long penY, LineImage &out, GlyphCache::Key *cacheKey,
                      GlyphCache *cache, GlyphCache::Strike *strike)
{
    const FT_Face ft = line.ft;
    const SizeSetup &setup = line.setup;
    const long wholeX = penX >> 6;
    const long wholeY = penY >> 6;
    FT_Outline &outline = ft->glyph->outline;
    if (line.style.emboldened)
        FT_Outline_Embolden(&outline, FT_MulFix(ft->units_per_EM, ft->size->metrics.y_scale) / kEmboldenDivisor);
    if (line.style.slanted) {
        FT_Matrix shear{0x10000, static_cast<FT_Fixed>(kSlant * 0x10000), 0, 0x10000};
        FT_Outline_Transform(&outline, &shear);
    }
    if (setup.outlineScale != 1.0) {
        const auto s = static_cast<FT_Fixed>(std::lround(setup.outlineScale * 0x10000));
        FT_Matrix scale{s, 0, 0, s};
        FT_Outline_Transform(&outline, &scale);
    }
    FT_Outline_Translate(&outline, penX & 63, penY & 63);
    if (cacheKey) {
        FT_BBox own;
        FT_Outline_Get_CBox(&outline, &own);
        if (nonNegative(own.xMin >> 6, own.yMin >> 6, wholeX, wholeY)) {
            if (auto rendered = rasterise(outline, own)) {
                const GlyphCache::Glyph &kept = cache->insert(*strike, *cacheKey, std::move(*rendered));
                return drawCoverage(out.target, kept, wholeX, wholeY);
            }
        }
    }
    FT_Outline_Translate(&outline, wholeX * 64, wholeY * 64);
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    return drawFreshGlyph(outline, box, out);
}

// Draws a bitmap glyph (a strike or a colour glyph) with its pen at (x, y)
// of the line image, y down, scaled for scaled strikes.
bool drawBitmapGlyph(const LineFace &line, double x, double y, LineImage &out)
{
    const FT_GlyphSlot slot = line.ft->glyph;
    const QImage bitmap = glyphImage(slot->bitmap, out.colour);
    if (bitmap.isNull())
        return false;
    const double scale = line.setup.bitmapFont ? line.setup.bitmapScale : 1.0;
    const QRectF place(x + slot->bitmap_left * scale, y - slot->bitmap_top * scale, bitmap.width() * scale,
                       bitmap.height() * scale);
    QPainter onto(&out.image);
    onto.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
    onto.drawImage(place, bitmap);
    out.target.touch(0, out.target.width, 0, out.target.height);
    return true;
}

// Rasterises the glyphs that reach the line image; area is where the image
// lies on the device. True when anything was drawn.
bool rasteriseLine(const LineFace &line, const std::vector<PlacedGlyph> &placed, const QRect &area,
                   const InkReach &reach, CachedFace cached, LineImage &out)
{
    const SizeSetup &setup = line.setup;
    const bool quarters =
        cached.quarterPixels && !setup.bitmapFont && setup.outlineScale == 1.0 && setup.ppem <= kMaxCachedPpem;
    const bool caching = quarters && cached.cache;
    GlyphCache::Key key;
    key.face = cached.id;
    key.charSize = static_cast<std::int32_t>(setup.charSize);
    key.loadFlags = setup.loadFlags;
    key.style = static_cast<std::uint8_t>((line.style.emboldened ? 1 : 0) | (line.style.slanted ? 2 : 0));
    GlyphCache::Strike *strike = caching ? &cached.cache->strike(key.strike()) : nullptr;
    const int width = area.width();
    const int rows = area.height();
    bool drawn = false;
    for (const PlacedGlyph &glyph : placed) {
        const double x = glyph.x - area.left();
        const double y = glyph.y - area.top();
        if (x + reach.right < 0 || x + reach.left > width || y + reach.bottom < 0 || y + reach.top > rows)
            continue; // nothing of it can be seen: not even loaded
        long penX = std::lround(x * 64);
        long penY = std::lround((rows - y) * 64);
        if (quarters) {
            // As other renderers place small text: a label's glyphs then
            // fit in a few kept entries each, which stay in the processor's
            // cache.
            penX = (penX + kQuarter / 2) & ~(kQuarter - 1);
            penY = (penY + kQuarter / 2) & ~(kQuarter - 1);
        }
        if (caching) {
            // Cached glyphs are keyed by their pen position within its pixel,
            // so each one is drawn exactly as it would have been rendered.
            key.glyph = glyph.glyph;
            key.subpixelX = static_cast<std::uint8_t>(penX & 63);
            key.subpixelY = static_cast<std::uint8_t>(penY & 63);
            const GlyphCache::Glyph *hit = cached.cache->find(*strike, key);
            if (hit && nonNegative(hit->left, hit->top - hit->rows, penX >> 6, penY >> 6)) {
                drawn = drawCoverage(out.target, *hit, penX >> 6, penY >> 6) || drawn;
                continue;
            }
        }
        if (FT_Load_Glyph(line.ft, glyph.glyph, setup.loadFlags) != 0)
            continue;
        if (line.ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            drawn = drawOutlineGlyph(line, penX, penY, out, caching ? &key : nullptr, cached.cache, strike) || drawn;
        else if (line.ft->glyph->format == FT_GLYPH_FORMAT_BITMAP)
            drawn = drawBitmapGlyph(line, x, y, out) || drawn;
    }
    return drawn;
}

} // namespace

LineBuffers::LineBuffers() : m_shaping(hb_buffer_create()) {}

LineBuffers::~LineBuffers()
{
    hb_buffer_destroy(m_shaping);
}

quint32 *LineBuffers::clearedPixels(std::size_t count)
{
    // Kept between lines up to a wide line's size: no allocation and no page
    // faults per paint, and no memory held for one huge line.
    if (m_pixels.size() < count || m_pixels.size() > std::max(count, kKeptScratchPixels))
        m_pixels = std::vector<quint32>(count);
    else if (!m_pixelsClear)
        std::fill(m_pixels.begin(), m_pixels.end(), 0u);
    m_pixelsClear = false;
    return m_pixels.data();
}

const std::array<quint32, 256> &LineBuffers::shades(quint32 colour)
{
    if (m_shadesColour != colour) {
        for (unsigned coverage = 0; coverage < 256; ++coverage)
            m_shades[coverage] = scaledColour(colour, coverage);
        m_shadesColour = colour;
    }
    return m_shades;
}

int renderTextLine(QPainter &painter, freetype::Face &face, const TextFont &font, LineStyle style, const QString &text,
                   QPointF topLeft, const QRectF *clip, LineBuffers &buffers, CachedFace cached, QRect *inked)
{
    FT_Face ft = face.get();
    QPaintDevice *device = painter.device();
    if (!ft || !device || font.pixelHeight <= 0)
        return 0;
    const double dpr = std::max(1.0, device->devicePixelRatioF());
    const SizeSetup setup = setSize(face, font.pixelHeight * dpr);
    if (!setup.ok)
        return 0;
    const LineMetrics metrics = lineMetrics(ft, setup, font.pixelHeight, dpr);
    const int height = metrics.ascent + metrics.descent;
    if (text.isEmpty() || font.color.alpha() == 0)
        return height;
    const QRectF visible = visibleArea(painter, device, dpr, clip);
    if (visible.isEmpty())
        return height;

    if (!shape(face, setup, text, buffers.shaping()))
        return height;
    const LineFace line{ft, setup, style};
    const InkReach reach = inkReach(line);
    const QPointF origin(topLeft.x() * dpr, (topLeft.y() + metrics.ascent) * dpr);
    std::vector<PlacedGlyph> placed;
    const QRectF ink = place(buffers.shaping(), setup, origin, reach, placed);
    const QRect area =
        rasterArea(ink, QRectF(visible.x() * dpr, visible.y() * dpr, visible.width() * dpr, visible.height() * dpr));
    if (area.isEmpty())
        return height;

    const int width = area.width();
    const int rows = area.height();
    quint32 *pixels = buffers.clearedPixels(static_cast<size_t>(width) * static_cast<size_t>(rows));
    const quint32 colour = qPremultiply(font.color.rgba());
    LineImage out{
        QImage(reinterpret_cast<uchar *>(pixels), width, rows, width * 4, QImage::Format_ARGB32_Premultiplied),
        {pixels, width, rows, buffers.shades(colour)},
        colour,
        buffers.freshGlyph()};
    // Every pixel drawn on is made transparent again once the line is
    // composited, which costs less than clearing the whole line next time.
    struct ClearDrawn {
        LineBuffers &buffers;
        const SpanTarget &target;
        ~ClearDrawn()
        {
            for (int row = target.top; row < target.bottom; ++row)
                std::fill_n(target.pixels + static_cast<size_t>(row) * static_cast<size_t>(target.width) + target.left,
                            target.right - target.left, 0u);
            buffers.pixelsCleared();
        }
    } clearDrawn{buffers, out.target};
    if (!rasteriseLine(line, placed, area, reach, cached, out))
        return height;

    // Drawn one to one, only the pixels drawn on need compositing: the rest
    // is transparent and leaves the device as it was. A scaled image is
    // sampled from its origin, so there it is composited whole.
    const SpanTarget &drawn = out.target;
    if (drawn.left >= drawn.right || drawn.top >= drawn.bottom)
        return height;
    QPoint from(0, 0);
    QSize size(width, rows);
    if (dpr == 1.0 && painter.worldTransform().type() <= QTransform::TxTranslate) {
        from = QPoint(drawn.left, drawn.top);
        size = QSize(drawn.right - drawn.left, drawn.bottom - drawn.top);
    }
    QImage drawnPart(reinterpret_cast<uchar *>(pixels + static_cast<size_t>(from.y()) * static_cast<size_t>(width) +
                                               static_cast<size_t>(from.x())),
                     size.width(), size.height(), width * 4, QImage::Format_ARGB32_Premultiplied);
    // Engines other than the raster one may keep the image past this call.
    if (painter.paintEngine() && painter.paintEngine()->type() != QPaintEngine::Raster)
        drawnPart = drawnPart.copy();
    drawnPart.setDevicePixelRatio(dpr);
    const QRectF onDevice(QPointF((area.left() + from.x()) / dpr, (area.top() + from.y()) / dpr),
                          QSizeF(size.width() / dpr, size.height() / dpr));
    painter.drawImage(onDevice.topLeft(), drawnPart);
    // A pixel beyond on each side, for a placement the engine rounds.
    if (inked)
        *inked |= painter.worldTransform().mapRect(onDevice).toAlignedRect().adjusted(-1, -1, 1, 1);
    return height;
}

} // namespace typoscope

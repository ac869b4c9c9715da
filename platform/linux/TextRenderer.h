#pragma once
// Draws one line of text from one FreeType face: HarfBuzz shapes it through
// FreeType, FreeType rasterises each glyph straight into a small image that
// covers only the visible part of the line, and the painter composites that
// image. No glyph bitmap larger than the visible area is ever made, so any
// size is safe. Threading: user-interface thread only.

#include "platform/FontServices.h"
#include "platform/linux/FreeTypeSupport.h"
#include "platform/linux/GlyphCache.h"

#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <vector>

namespace typoscope {

struct LineStyle {
    bool emboldened = false; // bold asked of a face that is not bold
    bool slanted = false;    // italic asked of a face that is not italic
};

// Where an installed face keeps its rendered glyphs between paints. Without
// a cache nothing of the line outlives the call (faces of loaded files).
struct CachedFace {
    GlyphCache *cache = nullptr;
    std::uint32_t id = 0; // GlyphCache::faceId() of the face
    // An installed face: its glyphs at sizes that can be kept sit on quarter
    // pixels, whether a cache keeps them or not.
    bool quarterPixels = false;
};

// The shaping buffer and the pixels of the line being drawn, reused by every
// line of one font services object, so drawing a line allocates neither.
class LineBuffers {
public:
    LineBuffers();
    ~LineBuffers();
    LineBuffers(const LineBuffers &) = delete;
    LineBuffers &operator=(const LineBuffers &) = delete;

    hb_buffer_t *shaping() const { return m_shaping; }
    // count pixels, all transparent, valid until the next call. The caller
    // makes every pixel it set transparent again and calls
    // pixelsCleared(), or the next call clears them all.
    quint32 *clearedPixels(std::size_t count);
    void pixelsCleared() { m_pixelsClear = true; }
    // The premultiplied colour at each coverage, for colour.
    const std::array<quint32, 256> &shades(quint32 colour);
    // Where a glyph rendered afresh is rasterised before it is drawn.
    GlyphCache::Glyph &freshGlyph() { return m_freshGlyph; }

private:
    hb_buffer_t *m_shaping;
    std::vector<quint32> m_pixels;
    bool m_pixelsClear = false;
    // Starts as the shades of transparent: all transparent.
    std::array<quint32, 256> m_shades{};
    quint32 m_shadesColour = 0;
    GlyphCache::Glyph m_freshGlyph;
};

// Draws text with its line's top-left at topLeft: shapes it, places the
// glyphs, rasterises those that can be seen into one image and composites
// it. clip, when given, bounds what is drawn (DrawTextW's clipping); the
// painter's clip and device always do. Returns the line's height in logical
// pixels as GDI reports it: the font's Windows ascent plus descent (OS/2
// usWinAscent + usWinDescent, else the hhea or Type 1 ascender minus
// descender) scaled to the em height, each part rounded; for a bitmap font,
// its selected strike's. Sizes of 0 or below draw nothing and give 0. Glyphs
// taken from the cache give the same pixels as glyphs rendered afresh.
// inked, when given, is grown to cover the pixels composited (device
// logical pixels).
int renderTextLine(QPainter &painter, freetype::Face &face, const TextFont &font, LineStyle style, const QString &text,
                   QPointF topLeft, const QRectF *clip, LineBuffers &buffers, CachedFace cached = {},
                   QRect *inked = nullptr);

} // namespace typoscope

#pragma once
// Draws one line of text from one FreeType face: HarfBuzz shapes it through
// FreeType, FreeType rasterises each glyph straight into a small image that
// covers only the visible part of the line, and the painter composites that
// image. No glyph bitmap larger than the visible area is ever made, so any
// size is safe. Threading: user-interface thread only.

#include "platform/FontServices.h"
#include "platform/linux/FreeTypeSupport.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>

namespace typoscope {

class GlyphCache;

struct LineStyle {
    bool emboldened = false; // bold asked of a face that is not bold
    bool slanted = false;    // italic asked of a face that is not italic
};

// The line's height in logical pixels as GDI reports it: the font's Windows
// ascent plus descent (OS/2 usWinAscent + usWinDescent, else the hhea or
// Type 1 ascender minus descender) scaled to the em height, each part
// rounded; for a bitmap font, its selected strike's ascender and descender.
// 0 when pixelHeight is 0 or less.
int lineHeight(freetype::Face &face, int pixelHeight);

// Where an installed face keeps its rendered glyphs between paints. Without
// a cache nothing of the line outlives the call (faces of loaded files).
struct CachedFace {
    GlyphCache *cache = nullptr;
    std::uint32_t id = 0; // GlyphCache::faceId() of the face
};

// Draws text with its line's top-left at topLeft. clip, when given, bounds
// what is drawn (DrawTextW's clipping); the painter's clip and device always
// do. Returns lineHeight(); sizes of 0 or below draw nothing. Glyphs taken
// from the cache give the same pixels as glyphs rendered afresh.
int renderTextLine(QPainter &painter, freetype::Face &face, const TextFont &font, LineStyle style, const QString &text,
                   QPointF topLeft, const QRectF *clip, CachedFace cached = {});

} // namespace typoscope

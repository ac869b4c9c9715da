/*
 * Opens one face of a font file through FreeType and shows it. open checks the path, opens the
 * face with a small read cache and any Type 1 metrics, and fills a FontFaceSheet of names, format
 * and counts once, up front. characters() walks the face's character map on its first call and
 * keeps the list. drawLine passes text to the shared line renderer, while drawGlyph renders one
 * glyph index into a cell itself. All of these work on the one FreeType face held in Data, so
 * drawGlyph sets the face's size on every call.
 */
#include "platform/FontFace.h"

#include "platform/PathCodec.h"

#include "platform/linux/FontFileNames.h"
#include "platform/linux/FreeTypeSupport.h"
#include "platform/linux/LoadedFontTable.h"
#include "platform/linux/TextRenderer.h"

#include <QImage>
#include <QPainter>
#include <QRectF>

#include FT_TYPE1_TABLES_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace typoscope {

// Kept behind a pointer. It holds the FreeType face that every call uses, and line buffers that
// drawLine passes to renderTextLine on each call so they are reused from line to line.
struct FontFace::Data {
    std::unique_ptr<freetype::Face> face;
    LineBuffers buffers;
};

namespace {

// The labels of the naming strings a sheet shows, by name ID.
const char *nameLabel(unsigned id)
{
    // Indexed by name ID. ID 15 has no label and IDs past the end give null, so readSheet skips
    // both.
    static const char *const labels[] = {"Copyright",
                                         "Family",
                                         "Style",
                                         "Unique identifier",
                                         "Full name",
                                         "Version",
                                         "PostScript name",
                                         "Trademark",
                                         "Manufacturer",
                                         "Designer",
                                         "Description",
                                         "Vendor URL",
                                         "Designer URL",
                                         "License",
                                         "License URL",
                                         nullptr,
                                         "Typographic family",
                                         "Typographic style",
                                         "Compatible full name",
                                         "Sample text",
                                         "PostScript CID name",
                                         "WWS family",
                                         "WWS style"};
    return id < std::size(labels) ? labels[id] : nullptr;
}

QString latin1(const char *text)
{
    return text ? QString::fromLatin1(text) : QString();
}

// An sfnt with TrueType outlines is named OpenType only when it carries a DSIG table. CFF outlines
// inside an sfnt are OpenType, and bare CFF is named as such. A bitmap face shows FreeType's own
// format name, which is empty when FreeType gives none.
QString formatOf(FT_Face face, const FontFaceFacts &facts)
{
    switch (facts.kind) {
    case FontKind::TrueType:
        return facts.hasDsig ? QStringLiteral("OpenType (TrueType outlines)") : QStringLiteral("TrueType");
    case FontKind::Cff:
        return FT_IS_SFNT(face) ? QStringLiteral("OpenType (PostScript outlines)") : QStringLiteral("CFF");
    case FontKind::Type1:
        return QStringLiteral("PostScript Type 1");
    case FontKind::Bitmap:
        return QStringLiteral("Bitmap (%1)").arg(latin1(FT_Get_Font_Format(face)));
    }
    return {};
}

FontFaceSheet readSheet(FT_Face face, qint64 fileSize)
{
    FontFaceSheet sheet;
    const FontFaceFacts facts = factsOfFace(face);
    sheet.fullName = facts.fullName;
    sheet.family = facts.typographicFamily.isEmpty() ? facts.family : facts.typographicFamily;
    sheet.style = latin1(face->style_name);
    sheet.format = formatOf(face, facts);
    sheet.fileSize = fileSize;
    sheet.glyphCount = static_cast<int>(face->num_glyphs);
    // Reports at least one face, and a collection that claims more than kMaxFacesPerFontFile is
    // shown as holding that many.
    sheet.faceCount = static_cast<int>(std::clamp<FT_Long>(face->num_faces, 1, kMaxFacesPerFontFile));
    // Keeps only the low 16 bits, since FreeType keeps a named instance number in the high bits of
    // face_index.
    sheet.faceIndex = static_cast<int>(face->face_index & 0xFFFF);
    if (FT_IS_SFNT(face)) {
        for (unsigned id = 0; id < 26; ++id) {
            const char *label = nameLabel(id);
            const QString value = sfntNameString(face, id);
            if (label && !value.isEmpty())
                sheet.names.push_back({QString::fromLatin1(label), value});
        }
        sheet.version = sfntNameString(face, TT_NAME_ID_VERSION_STRING);
        sheet.copyright = sfntNameString(face, TT_NAME_ID_COPYRIGHT);
        const QString subfamily = sfntNameString(face, TT_NAME_ID_FONT_SUBFAMILY);
        if (!subfamily.isEmpty())
            sheet.style = subfamily;
    } else {
        PS_FontInfoRec info;
        if (FT_Get_PS_Font_Info(face, &info) == 0) {
            sheet.version = latin1(info.version);
            sheet.copyright = latin1(info.notice);
            const std::pair<const char *, QString> fields[] = {
                {"Full name", latin1(info.full_name)}, {"Family", latin1(info.family_name)},
                {"Weight", latin1(info.weight)},       {"Version", sheet.version},
                {"Notice", sheet.copyright},           {"PostScript name", latin1(FT_Get_Postscript_Name(face))}};
            for (const auto &[label, value] : fields) {
                if (!value.isEmpty())
                    sheet.names.push_back({QString::fromLatin1(label), value});
            }
        }
    }
    return sheet;
}

} // namespace

FontFace::FontFace(std::unique_ptr<Data> data) : m_data(std::move(data)) {}
FontFace::~FontFace() = default;

// Returns null on each failure, with the reason in whyNot when a pointer is given. A Type 1 load
// name is split into its outline file and metrics file. Only the outline is checked and opened
// here; the metrics are attached afterwards and quietly left off when they cannot be opened.
std::unique_ptr<FontFace> FontFace::open(const QString &path, int faceIndex, QString *whyNot)
{
    auto fail = [whyNot](const QString &reason) {
        if (whyNot)
            *whyNot = reason;
        return nullptr;
    };
    QString outline = path;
    QString metrics;
    if (const auto type1 = splitType1LoadName(path)) {
        outline = type1->outlinePath;
        metrics = type1->metricsPath;
    }
    // By the path's own bytes: a name that is not UTF-8 names its file too.
    struct stat info;
    // stat comes first so that a missing file and a folder each get their own message, before
    // FontFile::open can fail with the general one.
    if (::stat(encodePath(outline).constData(), &info) != 0)
        return fail(QStringLiteral("The file does not exist."));
    if (S_ISDIR(info.st_mode))
        return fail(QStringLiteral("This is a folder, not a font file."));
    const auto file = freetype::FontFile::open(outline);
    if (!file)
        return fail(QStringLiteral("The file cannot be opened (it is not a regular file, or reading it is not "
                                   "allowed)."));
    // A grid reads glyph after glyph from its index and its outlines or
    // bitmaps: a few larger pages, never the whole file (a CJK face's 17 MB
    // would cost more than its first screen).
    file->setReadCache(64 * 1024, 16);
    auto data = std::make_unique<Data>();
    // A negative index opens face 0. A failure at a higher index is reported as a missing face
    // rather than as an unreadable file.
    data->face = freetype::Face::open(file, std::max(0, faceIndex));
    if (!data->face && faceIndex > 0)
        return fail(QStringLiteral("The file holds no face number %1.").arg(faceIndex));
    if (!data->face)
        return fail(QStringLiteral("The file is not a font this program can read, or it is damaged."));
    if (!metrics.isEmpty()) {
        if (const auto metricsFile = freetype::FontFile::open(metrics))
            data->face->attach(metricsFile);
    }
    auto face = std::unique_ptr<FontFace>(new FontFace(std::move(data)));
    face->m_path = path;
    // The sheet is read after the metrics are attached, and file->size() is the size of the
    // outline file alone.
    face->m_sheet = readSheet(face->m_data->face->get(), file->size());
    return face;
}

// Built once and kept: later calls return the same vector, even when the walk found nothing.
const std::vector<MappedCharacter> &FontFace::characters()
{
    if (m_charactersRead)
        return m_characters;
    m_charactersRead = true;
    // FT_Select_Charmap returns non-zero on failure, so the test below tries Unicode, then the
    // Microsoft symbol encoding, and falls back to the first charmap only when both fail. A face
    // with no charmap at all is left as it is.
    FT_Face face = m_data->face->get();
    // A symbol font maps its characters under the Microsoft symbol encoding.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0 &&
        face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    // Reserves one entry per glyph, clamped to 0..65536 so that a huge or negative glyph count
    // cannot reserve more.
    m_characters.reserve(std::size_t(std::clamp<FT_Long>(face->num_glyphs, 0, 0x10000)));
    FT_UInt glyph = 0;
    FT_ULong code = FT_Get_First_Char(face, &glyph);
    // FreeType marks the end of the map with glyph 0. Codes above U+10FFFF are stepped over but
    // not kept.
    while (glyph != 0) {
        if (code <= 0x10FFFF)
            m_characters.push_back({static_cast<char32_t>(code), glyph});
        const FT_ULong next = FT_Get_Next_Char(face, code, &glyph);
        if (next <= code)
            break;
        code = next;
    }
    return m_characters; // ascending: the walk stops at the first code that does not grow
}

// Draws text at topLeft, at pixelHeight and in color, through renderTextLine, with default values
// for the other font settings. It returns whatever renderTextLine returns.
int FontFace::drawLine(QPainter &painter, const QPointF &topLeft, int pixelHeight, const QString &text,
                       const QColor &color)
{
    TextFont font;
    font.pixelHeight = pixelHeight;
    font.color = color;
    return renderTextLine(painter, *m_data->face, font, {}, text, topLeft, nullptr, m_data->buffers);
}

// Scalable faces are sized to pixelHeight in device pixels, and bitmap-only faces use their first
// strike whatever the height. Nothing is drawn when loading or rendering fails, when the bitmap is
// empty, or when its pixel mode is not BGRA, grey or mono.
void FontFace::drawGlyph(QPainter &painter, const QRectF &cell, unsigned glyphIndex, int pixelHeight,
                         const QColor &color)
{
    freetype::Face &face = *m_data->face;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Example: 16 px at a ratio of 1.5 gives 24 device pixels, set as 24 * 64 in 26.6 units. The
    // max keeps the size at one pixel or more.
    const int devicePixels = std::max(1, static_cast<int>(std::lround(pixelHeight * ratio)));
    if (FT_IS_SCALABLE(face.get()))
        face.setCharSize(static_cast<FT_F26Dot6>(devicePixels) * 64);
    else if (face.get()->num_fixed_sizes > 0)
        face.selectStrike(0);
    if (FT_Load_Glyph(face.get(), glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_COLOR) != 0 ||
        FT_Render_Glyph(face.get()->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return;
    const FT_GlyphSlot slot = face.get()->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0)
        return;
    // Every branch but the grey-on-black one copies the pixels. That one wraps the glyph slot's
    // buffer, so it must be drawn before the face loads another glyph, which this method does
    // before it returns.
    QImage image;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        // Copied so that the image no longer points into the slot's buffer, which the next glyph
        // load overwrites.
        image = QImage(bitmap.buffer, int(bitmap.width), int(bitmap.rows), bitmap.pitch,
                       QImage::Format_ARGB32_Premultiplied)
                    .copy();
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && color.rgba() == qRgb(0, 0, 0)) {
        // Opaque black is the coverage itself, drawn straight from FreeType's buffer.
        image = QImage(bitmap.buffer, int(bitmap.width), int(bitmap.rows), bitmap.pitch, QImage::Format_Alpha8);
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Other colours, and mono bitmaps in any colour, are expanded into premultiplied ARGB.
        image = QImage(int(bitmap.width), int(bitmap.rows), QImage::Format_ARGB32_Premultiplied);
        // The colour at each coverage, premultiplied once per glyph.
        QRgb shades[256];
        const QRgb base = color.rgb();
        // One entry per coverage value, so each pixel below is a single table lookup.
        for (int alpha = 0; alpha < 256; ++alpha)
            shades[alpha] = qPremultiply(qRgba(qRed(base), qGreen(base), qBlue(base), alpha));
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            const unsigned char *row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                for (unsigned x = 0; x < bitmap.width; ++x)
                    out[x] = shades[row[x]];
            } else {
                // Mono rows pack eight pixels per byte, most significant bit first. For example, x
                // = 10 reads bit 5 of byte 1, and a set bit picks full coverage, 255.
                for (unsigned x = 0; x < bitmap.width; ++x)
                    out[x] = shades[((row[x >> 3] >> (7 - (x & 7))) & 1) * 255];
            }
        }
    } else {
        return;
    }
    // Positions below are in device-independent pixels, hence the division by ratio throughout.
    image.setDevicePixelRatio(ratio);
    // Centred on the advance and on the em box, so glyphs sit on one baseline.
    const qreal advance = slot->advance.x / 64.0 / ratio;
    // Needs a scalable face with a non-zero units_per_EM: the face's ascender is scaled to the
    // size set above. Any other face falls back to this glyph's own top bearing.
    const qreal ascent = FT_IS_SCALABLE(face.get()) && face.get()->units_per_EM
                             ? devicePixels * double(face.get()->ascender) / face.get()->units_per_EM / ratio
                             : slot->metrics.horiBearingY / 64.0 / ratio;
    // FreeType's descender is negative, hence the minus. Faces without scalable em metrics get no
    // descent.
    const qreal descent = FT_IS_SCALABLE(face.get()) && face.get()->units_per_EM
                              ? -devicePixels * double(face.get()->descender) / face.get()->units_per_EM / ratio
                              : 0;
    // Example: a 40-wide cell and a 20-wide advance put the pen 10 in. A 48-high cell with ascent
    // 30 and descent 10 puts the baseline 4 + 30 = 34 below the cell's top.
    const qreal penX = cell.left() + (cell.width() - advance) / 2;
    const qreal baseline = cell.top() + (cell.height() - (ascent + descent)) / 2 + ascent;
    // The bitmap origin is snapped to whole device pixels.
    const QPointF at(std::round((penX + slot->bitmap_left / ratio) * ratio) / ratio,
                     std::round((baseline - slot->bitmap_top / ratio) * ratio) / ratio);
    const QRectF drawn(at, QSizeF(image.width() / ratio, image.height() / ratio));
    // Clipping costs a save and a restore, so it is done only when the glyph's image spills
    // outside the cell.
    if (cell.contains(drawn)) {
        painter.drawImage(at, image);
        return;
    }
    painter.save();
    painter.setClipRect(cell, Qt::IntersectClip);
    painter.drawImage(at, image);
    painter.restore();
}

} // namespace typoscope

/*
 * Builds the font set every benchmark shares and the reference routine they are timed against.
 * `fixture()` constructs a single `Fixture` lazily; its constructor opens one FreeType library,
 * writes generated fixture fonts to a test folder, then adds every TrueType, OpenType and
 * collection file under the system font folder in sorted order, and pairs each Type 1 outline with
 * a generated metrics file. `baselineLine` uses that library to open one `BenchFile`, shape the
 * sample text with HarfBuzz, rasterise each glyph and draw it, returning the ink area.
 */
#include "BenchFonts.h"

#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <hb-ft.h>
#include <hb.h>

namespace typoscope::bench {

using namespace typoscope::test;

const QString kSampleText = QStringLiteral("Typoscope by Korvanta");

Fixture::Fixture()
{
    // One library serves the whole run; `baselineLine` opens its faces from it, and the destructor
    // releases it.
    FT_Init_FreeType(&library);
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("bench-fonts"));
    auto add = [this](const QString &path, const QString &pfb = {}) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        // A metrics partner decides first, so a pair counts as Type 1 whatever its suffix.
        // Otherwise "otf" in any case (e.g. "X.OTF") is OpenType, and everything else, ".ttc"
        // collections included, counts as TrueType.
        const Kind kind = !pfb.isEmpty()                   ? kType1Pairs
                          : suffix == QLatin1String("otf") ? kOpenTypeFiles
                                                           : kTrueTypeFiles;
        BenchFile file{kind, path, path, QFile::encodeName(path), {}};
        if (!pfb.isEmpty()) {
            // A pair loads as "metrics|outline", e.g. "a.pfm|a.pfb". FreeType opens the outline,
            // and the metrics file is attached to it.
            file.loadName = path + QLatin1Char('|') + pfb;
            file.outline = QFile::encodeName(pfb);
            file.metrics = QFile::encodeName(path);
        }
        files.push_back(file);
    };
    auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = folder + QLatin1Char('/') + name;
        writeFile(path, bytes);
        return path;
    };
    // The fixtures differ along separate axes: subfamily and weight 700 within one family, a DSIG
    // table, and a three-face collection whose second face uses the Bar glyph style.
    add(write(QStringLiteral("Regular.ttf"), SfntBuilder().setFamily(QStringLiteral("Bench Sans")).build()));
    add(write(QStringLiteral("Bold.ttf"), SfntBuilder()
                                              .setFamily(QStringLiteral("Bench Sans"))
                                              .setSubfamily(QStringLiteral("Bold"))
                                              .setWeight(700)
                                              .build()));
    add(write(QStringLiteral("Signed.ttf"),
              SfntBuilder().setFamily(QStringLiteral("Bench Signed")).setDsig(true).build()));
    add(write(QStringLiteral("Three.ttc"),
              buildCollection({SfntBuilder().setFamily(QStringLiteral("Bench One")).build(),
                               SfntBuilder().setFamily(QStringLiteral("Bench Two")).setStyle(GlyphStyle::Bar).build(),
                               SfntBuilder().setFamily(QStringLiteral("Bench Three")).build()})));
    QDirIterator it(QStringLiteral("/usr/share/fonts"), QDir::Files, QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext())
        found.append(it.next());
    // The directory walk has no set order, so sorting keeps file positions the same from run to
    // run.
    found.sort();
    for (const QString &path : found) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QLatin1String("ttf") || suffix == QLatin1String("otf") || suffix == QLatin1String("ttc"))
            add(path);
        else if (suffix == QLatin1String("pfb")) {
            // As a pair lies on disk: the metrics file beside its outline file.
            const QString base = QFileInfo(path).completeBaseName();
            // The outline is linked into the bench folder under its base name, so the generated
            // ".pfm" lies beside it. For example, ".../foo.pfb" becomes "<folder>/foo.pfb" next to
            // "<folder>/foo.pfm".
            const QString outline = folder + QLatin1Char('/') + base + QStringLiteral(".pfb");
            QFile::link(path, outline);
            add(write(base + QStringLiteral(".pfm"), buildPfm({})), outline);
        }
    }
}

Fixture::~Fixture()
{
    FT_Done_FreeType(library);
}

Fixture &fixture()
{
    // A function-local static is built on the first call and destroyed at program exit.
    static Fixture f;
    return f;
}

// What a minimal program does to show one line from one file: open it, shape
// the text, render each glyph and draw its coverage where HarfBuzz places it.
std::uint64_t baselineLine(FT_Library library, const BenchFile &file, QPainter &painter, QPoint origin)
{
    FT_Face face = nullptr;
    // A file FreeType cannot open yields zero ink and draws nothing.
    if (FT_New_Face(library, file.outline.constData(), 0, &face) != 0)
        return 0;
    if (!file.metrics.isEmpty())
        FT_Attach_File(face, file.metrics.constData());
    std::uint64_t ink = 0;
    // Faces that are not scalable are skipped with zero ink. The size is in 26.6 units at 72 dpi,
    // so points equal pixels; e.g. 27 px is passed as 1728.
    if (FT_IS_SCALABLE(face) && FT_Set_Char_Size(face, 0, pointsToPixels(20) * 64, 72, 72) == 0) {
        // The HarfBuzz font holds its own reference to the face, which is dropped at 218, before
        // the face itself is done at 220.
        hb_font_t *font = hb_ft_font_create_referenced(face);
        // Shaping uses the same light hinting as the rendering at 203, so the advances match the
        // drawn bitmaps.
        hb_ft_font_set_load_flags(font, FT_LOAD_TARGET_LIGHT);
        hb_buffer_t *buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(kSampleText.utf16()),
                            static_cast<int>(kSampleText.size()), 0, static_cast<int>(kSampleText.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        // After shaping, each `codepoint` holds a glyph index, not a character, which is why it
        // goes straight to `FT_Load_Glyph`.
        const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        // The origin is the line's top left, so the baseline lies one ascender (26.6, shifted to
        // whole pixels) below it.
        const int baseline = origin.y() + static_cast<int>(face->size->metrics.ascender >> 6);
        // The pen stays in 26.6 units so that fractional advances add up without rounding and are
        // truncated only when a glyph is placed.
        FT_Pos pen = FT_Pos(origin.x()) * 64;
        for (unsigned i = 0; i < count; ++i) {
            if (FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER) == 0) {
                const FT_GlyphSlot slot = face->glyph;
                const FT_Bitmap &bitmap = slot->bitmap;
                // Every rendered bitmap adds to the ink, including modes other than gray that are
                // not drawn.
                ink += bitmap.rows * bitmap.width;
                // An Alpha8 view fits only 8-bit gray bitmaps; empty ones, such as spaces, are
                // skipped.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0) {
                    const QImage coverage(bitmap.buffer, int(bitmap.width), int(bitmap.rows), bitmap.pitch,
                                          QImage::Format_Alpha8);
                    // HarfBuzz's y offset points upward and `bitmap_top` is the height above the
                    // baseline, so both are subtracted from the baseline row.
                    painter.drawImage(QPoint(int((pen + positions[i].x_offset) >> 6) + slot->bitmap_left,
                                             baseline - int(positions[i].y_offset >> 6) - slot->bitmap_top),
                                      coverage);
                }
            }
            // The advance is applied even when a glyph fails to load, so the glyphs after it keep
            // their places.
            pen += positions[i].x_advance;
        }
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
    }
    FT_Done_Face(face);
    return ink;
}

} // namespace typoscope::bench

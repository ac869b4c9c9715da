/*
 * Builds font files in memory for tests. SfntBuilder's setters only record options. build() turns
 * them into TrueType tables: glyph outlines from glyphData, metrics, a format 4 cmap over
 * characters(), and a name table from nameRecords(). assembleSfnt then lays these out behind a
 * tag-sorted directory with checksums. Writer is the shared byte appender, big-endian for sfnt and
 * little-endian for buildPfm. The remaining free functions copy fonts into a collection, write
 * .pfm metrics, or damage a font's bytes through truncation, directory patches or random
 * overwrites.
 */
#include "support/SfntBuilder.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

namespace typoscope::test {

namespace {

// Appends big-endian (sfnt) or little-endian (pfm) integers to a buffer.
class Writer {
public:
    // Defaults to big-endian because every sfnt field is big-endian; buildPfm passes false.
    explicit Writer(bool bigEndian = true) : m_bigEndian(bigEndian) {}

    Writer &u8(uint32_t v)
    {
        // Keeps only the low byte, so u8(0x1FF) appends 0xFF.
        m_bytes.append(char(v & 0xFF));
        return *this;
    }
    Writer &u16(uint32_t v) { return put(v, 2); }
    // Goes through int16_t so a negative value is stored as two's complement; -1 becomes the bytes
    // 0xFF 0xFF.
    Writer &i16(int v) { return put(uint32_t(uint16_t(int16_t(v))), 2); }
    Writer &u32(uint32_t v) { return put(v, 4); }
    Writer &bytes(const QByteArray &b)
    {
        m_bytes.append(b);
        return *this;
    }
    Writer &zeros(int n)
    {
        m_bytes.append(n, '\0');
        return *this;
    }
    // Copies exactly four bytes from t, so t must hold at least four characters.
    Writer &tag(const char *t) { return bytes(QByteArray(t, 4)); }

    int size() const { return int(m_bytes.size()); }
    QByteArray &data() { return m_bytes; }

private:
    // Writes the low n bytes of v. For n = 2 and v = 0x1234, big-endian appends 0x12 0x34 (shifts
    // 8 then 0) and little-endian appends 0x34 0x12 (shifts 0 then 8).
    Writer &put(uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i) {
            const int shift = m_bigEndian ? 8 * (n - 1 - i) : 8 * i;
            m_bytes.append(char((v >> shift) & 0xFF));
        }
        return *this;
    }

    QByteArray m_bytes;
    bool m_bigEndian;
};

// Reads big-endian with no bounds check, so callers must keep at + 4 within b.
uint32_t readU32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uint8_t *>(b.constData()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t readU16(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uint8_t *>(b.constData()) + at;
    return uint16_t(p[0] << 8 | p[1]);
}

// Overwrites four existing bytes in place, big-endian; at + 3 must already lie inside b.
void patchU32(QByteArray &b, qsizetype at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}

void patchU16(QByteArray &b, qsizetype at, uint16_t v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

// Packs a tag into the same big-endian value the directory stores. Because tables are keyed by
// this value in a std::map, they iterate in tag order; "OS/2" comes before "cmap" since uppercase
// letters have lower codes.
uint32_t tagValue(const char *t)
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// Sums big-endian 32-bit words with wrap-around over a copy zero-padded to a multiple of 4. A
// 6-byte table is read as two words, the second ending in two zero bytes.
uint32_t checksum(const QByteArray &table)
{
    QByteArray padded = table;
    // The outer % 4 makes an already aligned size add 0 bytes rather than 4.
    padded.append((4 - padded.size() % 4) % 4, '\0');
    uint32_t sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += readU32(padded, i);
    return sum;
}

void pad4(QByteArray &b)
{
    b.append((4 - b.size() % 4) % 4, '\0');
}

// The offset table fields for n tables: searchRange, entrySelector, rangeShift.
void writeOffsetTable(Writer &w, uint32_t sfntVersion, int numTables)
{
    // Finds the largest power of two not above numTables. For 11 tables, power is 8 and log2 is 3,
    // giving searchRange 128, entrySelector 3 and rangeShift 176 - 128 = 48.
    int power = 1, log2 = 0;
    while (power * 2 <= numTables) {
        power *= 2;
        ++log2;
    }
    w.u32(sfntVersion).u16(numTables).u16(power * 16).u16(log2).u16(numTables * 16 - power * 16);
}

// Lays out tables (sorted by tag) behind a directory; patches head's
// checkSumAdjustment when there is a head table.
QByteArray assembleSfnt(const std::map<uint32_t, QByteArray> &tables)
{
    Writer w;
    writeOffsetTable(w, 0x00010000, int(tables.size()));
    // The first table starts after the 12-byte offset table plus one 16-byte directory entry per
    // table.
    uint32_t offset = uint32_t(12 + 16 * tables.size());
    QByteArray body;
    qsizetype headAt = -1;
    for (const auto &[tag, table] : tables) {
        if (tag == tagValue("head"))
            headAt = offset + 8;
        w.u32(tag).u32(checksum(table)).u32(offset).u32(uint32_t(table.size()));
        QByteArray padded = table;
        pad4(padded);
        body.append(padded);
        // Offsets advance by the padded size, while the directory records the unpadded length.
        offset += uint32_t(padded.size());
    }
    QByteArray font = w.data() + body;
    if (headAt >= 0)
        patchU32(font, headAt, 0xB1B0AFBAu - checksum(font));
    return font;
}

// Writes each UTF-16 code unit big-endian, so a character outside the BMP becomes its two
// surrogates.
QByteArray utf16be(const QString &text)
{
    Writer w;
    for (QChar c : text)
        w.u16(c.unicode());
    return w.data();
}

// Characters below 0x80 are copied as they are. Any other character is looked up in kHigh and
// written as 0x80 plus its index, or as '?' when it is not found.
QByteArray macRoman(const QString &text)
{
    static const char16_t kHigh[128] = {
        0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
        0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
        0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
        0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
        0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
        0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
        0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
        0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
        0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
        0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
    };
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        const auto *hit = std::find(std::begin(kHigh), std::end(kHigh), u);
        out.append(hit == std::end(kHigh) ? '?' : char(0x80 + (hit - std::begin(kHigh))));
    }
    return out;
}

struct Rect {
    int x0, y0, x1, y1;
};

// A simple glyph from closed rectangular contours, all points on the curve,
// coordinates as 16-bit deltas. Empty list: no outline (zero-length glyph).
QByteArray glyphData(const QList<Rect> &contours)
{
    // Returning no bytes makes this glyph's loca entry equal the next one, which marks a glyph
    // without an outline.
    if (contours.isEmpty())
        return {};
    Writer w;
    int xMin = contours[0].x0, yMin = contours[0].y0, xMax = contours[0].x1, yMax = contours[0].y1;
    for (const Rect &r : contours) {
        xMin = std::min(xMin, r.x0);
        yMin = std::min(yMin, r.y0);
        xMax = std::max(xMax, r.x1);
        yMax = std::max(yMax, r.y1);
    }
    w.i16(int(contours.size())).i16(xMin).i16(yMin).i16(xMax).i16(yMax);
    // Each rectangle adds four points, so contour i ends at point 4i + 3: 3, 7, 11 and so on.
    for (int i = 0; i < contours.size(); ++i)
        w.u16(4 * i + 3);
    w.u16(0); // no instructions
    QList<std::pair<int, int>> points;
    for (int i = 0; i < contours.size(); ++i) {
        const Rect &r = contours[i];
        // Outer contours run clockwise, holes counter-clockwise.
        if (i > 0)
            points << std::pair{r.x0, r.y0} << std::pair{r.x1, r.y0} << std::pair{r.x1, r.y1} << std::pair{r.x0, r.y1};
        else
            points << std::pair{r.x0, r.y0} << std::pair{r.x0, r.y1} << std::pair{r.x1, r.y1} << std::pair{r.x1, r.y0};
    }
    // Flag 0x01 alone means on-curve with no short-vector or same bits set, so every coordinate
    // below takes two bytes.
    for (int i = 0; i < points.size(); ++i)
        w.u8(0x01); // on curve, 16-bit deltas
    // Coordinates are stored as differences from the previous point, all x values first and then
    // all y values, each series starting from 0. For x values 60, 60, 540, 540 the deltas are 60,
    // 0, 480, 0.
    int last = 0;
    for (const auto &p : points) {
        w.i16(p.first - last);
        last = p.first;
    }
    last = 0;
    for (const auto &p : points) {
        w.i16(p.second - last);
        last = p.second;
    }
    return w.data();
}

} // namespace

// Replaces any earlier value for nameId. An empty string is kept here, which blocks the default
// for that ID, and nameRecords then skips it.
SfntBuilder &SfntBuilder::setName(uint16_t nameId, const QString &text)
{
    m_names[nameId] = text;
    return *this;
}

// Raw records bypass the defaults and the empty-text rule; nameRecords merges them into its sorted
// list.
SfntBuilder &SfntBuilder::addNameRecord(uint16_t platformId, uint16_t encodingId, uint16_t languageId, uint16_t nameId,
                                        const QByteArray &bytes)
{
    m_rawNames.append({platformId, encodingId, languageId, nameId, bytes});
    return *this;
}

SfntBuilder &SfntBuilder::setMacNames(bool on)
{
    m_macNames = on;
    return *this;
}

SfntBuilder &SfntBuilder::setStyle(GlyphStyle style)
{
    m_style = style;
    return *this;
}

SfntBuilder &SfntBuilder::addCharacters(const QString &characters)
{
    m_extraCharacters += characters;
    return *this;
}

SfntBuilder &SfntBuilder::setPrintableAscii(bool on)
{
    m_printableAscii = on;
    return *this;
}

SfntBuilder &SfntBuilder::setAdvanceWidth(int units)
{
    m_advance = units;
    return *this;
}

SfntBuilder &SfntBuilder::setUnitsPerEm(int units)
{
    m_unitsPerEm = units;
    return *this;
}

SfntBuilder &SfntBuilder::setAscender(int units)
{
    m_ascender = units;
    return *this;
}

SfntBuilder &SfntBuilder::setDescender(int units)
{
    m_descender = units;
    return *this;
}

SfntBuilder &SfntBuilder::setWeight(int weightClass)
{
    m_weight = weightClass;
    return *this;
}

SfntBuilder &SfntBuilder::setItalic(bool on)
{
    m_italic = on;
    return *this;
}

SfntBuilder &SfntBuilder::setDsig(bool on)
{
    m_dsig = on;
    return *this;
}

// Collects printable ASCII 0x20..0x7E when enabled, plus the added characters without surrogate
// halves and U+FFFF, then sorts and removes duplicates. U+FFFF would clash with the cmap's closing
// 0xFFFF segment.
QList<char16_t> SfntBuilder::characters() const
{
    QList<char16_t> chars;
    if (m_printableAscii)
        for (char16_t c = 0x20; c <= 0x7E; ++c)
            chars.append(c);
    for (QChar c : m_extraCharacters)
        if (!c.isSurrogate() && c.unicode() != 0xFFFF)
            chars.append(c.unicode());
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    return chars;
}

QList<SfntBuilder::NameRecord> SfntBuilder::nameRecords() const
{
    QMap<uint16_t, QString> names = m_names;
    const QString family = names.value(kFamily, QStringLiteral("Fixture Sans"));
    const QString subfamily = names.value(kSubfamily, QStringLiteral("Regular"));
    // Family "Alpha" with subfamily "Bold" gives "Alpha Bold". With "Regular" or an empty
    // subfamily, the full name is just "Alpha".
    const QString full = names.value(kFullName, subfamily == QStringLiteral("Regular") || subfamily.isEmpty()
                                                    ? family
                                                    : family + QLatin1Char(' ') + subfamily);
    // Spaces are removed after joining, so "Fixture Sans" and "Regular" give
    // "FixtureSans-Regular".
    QString postScript = family + QLatin1Char('-') + subfamily;
    postScript.remove(QLatin1Char(' '));
    const QMap<uint16_t, QString> defaults{
        {kFamily, family},
        {kSubfamily, subfamily},
        {kUniqueId, QStringLiteral("Typoscope Fixture: ") + full},
        {kFullName, full},
        {kVersion, QStringLiteral("Version 1.000")},
        {kPostScriptName, postScript},
    };
    // Defaults fill only IDs the caller never set, so an ID set to an empty string stays empty and
    // is skipped below.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (!names.contains(it.key()))
            names.insert(it.key(), it.value());

    QList<NameRecord> records = m_rawNames;
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (it.value().isEmpty())
            continue;
        records.append({3, 1, 0x0409, it.key(), utf16be(it.value())});
        if (m_macNames)
            records.append({1, 0, 0, it.key(), macRoman(it.value())});
    }
    // stable_sort keeps records with equal keys in insertion order, raw records before generated
    // ones. Mac records (platform 1) sort ahead of Windows records (platform 3).
    std::stable_sort(records.begin(), records.end(), [](const NameRecord &a, const NameRecord &b) {
        return std::tie(a.platformId, a.encodingId, a.languageId, a.nameId) <
               std::tie(b.platformId, b.encodingId, b.languageId, b.nameId);
    });
    return records;
}

// Builds each table in its own Writer, stores it in a map keyed by tagValue, and passes the map to
// assembleSfnt. Glyph i + 1 draws chars[i], which the cmap segments depend on.
QByteArray SfntBuilder::build() const
{
    const QList<char16_t> chars = characters();
    // Glyph tops sit at 9/10 of the ascender, which is 720 with the default 800.
    const int top = m_ascender * 9 / 10;
    const int a = m_advance;

    // Glyph 0 is .notdef, then one glyph per mapped character in order.
    QList<QList<Rect>> outlines;
    // With the default advance 600, the .notdef outer rectangle spans x 60..540 and the hole is
    // inset by 30 units. max keeps the inset at least 1 for very narrow advances.
    const int inset = std::max(1, a / 20);
    outlines.append(
        QList<Rect>{{a / 10, 0, a - a / 10, top}, {a / 10 + inset, inset, a - a / 10 - inset, top - inset}});
    for (char16_t c : chars) {
        if (c == 0x20 || m_style == GlyphStyle::Blank)
            outlines.append(QList<Rect>{});
        else if (m_style == GlyphStyle::Box)
            outlines.append(QList<Rect>{{a / 10, 0, a - a / 10, top}});
        else
            outlines.append(QList<Rect>{{a * 2 / 5, 0, a * 3 / 5, top}});
    }
    const int numGlyphs = int(outlines.size());

    // Glyph 0 always has an outline, so the bounds below start from it.
    Writer glyf, loca, hmtx;
    // Starting from glyph 0's outer rectangle gives a real initial bound; empty glyphs never widen
    // it.
    Rect bounds = outlines[0][0];
    int minRsb = a, maxPoints = 0, maxContours = 0;
    for (const QList<Rect> &outline : outlines) {
        // Each glyph's start offset is written before its data. The closing entry after the loop
        // marks the end of the last glyph, so loca holds numGlyphs + 1 32-bit offsets, matching
        // the long-offset flag in head.
        loca.u32(glyf.size());
        glyf.bytes(glyphData(outline));
        if (outline.isEmpty()) {
            // Blank glyphs keep the full advance and a left side bearing of 0.
            hmtx.u16(a).i16(0);
            continue;
        }
        const Rect &r = outline[0]; // the outer contour bounds the glyph
        bounds = {std::min(bounds.x0, r.x0), std::min(bounds.y0, r.y0), std::max(bounds.x1, r.x1),
                  std::max(bounds.y1, r.y1)};
        // minRsb starts at the advance and drops to the advance minus the rightmost outer edge;
        // the default Box glyph gives 600 - 540 = 60.
        minRsb = std::min(minRsb, a - r.x1);
        maxPoints = std::max(maxPoints, int(outline.size()) * 4);
        maxContours = std::max(maxContours, int(outline.size()));
        hmtx.u16(a).i16(r.x0);
    }
    loca.u32(glyf.size());

    // Weight 700 or more sets the bold bits in head and OS/2. A font that is neither bold nor
    // italic gets the OS/2 regular bit instead.
    const bool bold = m_weight >= 700;
    std::map<uint32_t, QByteArray> tables;

    Writer head;
    // The bounding box written here is the union of all outer contours computed above. The style
    // word combines bold (1) and italic (2).
    head.u32(0x00010000)
        .u32(0x00010000)
        .u32(0)
        .u32(0x5F0F3CF5)
        .u16(0x000B) // baseline at y=0, lsb at x=0, integer ppem
        .u16(m_unitsPerEm)
        .u32(0)
        .u32(0xDA000000u)
        .u32(0)
        .u32(0xDA000000u) // created, modified (2019)
        .i16(bounds.x0)
        .i16(bounds.y0)
        .i16(bounds.x1)
        .i16(bounds.y1)
        .u16((bold ? 1 : 0) | (m_italic ? 2 : 0))
        .u16(8) // lowestRecPPEM
        .i16(2) // fontDirectionHint
        .i16(1) // long loca offsets
        .i16(0);
    tables[tagValue("head")] = head.data();

    Writer hhea;
    // Ascender is stored positive and descender negated, with a line gap of 0. The closing count
    // equals numGlyphs because every glyph has its own hmtx entry.
    hhea.u32(0x00010000)
        .i16(m_ascender)
        .i16(-m_descender)
        .i16(0)
        .u16(a)
        .i16(bounds.x0)
        .i16(minRsb)
        .i16(bounds.x1)
        .i16(1)
        .i16(0)
        .i16(0)
        .zeros(8)
        .i16(0)
        .u16(numGlyphs);
    tables[tagValue("hhea")] = hhea.data();

    Writer maxp;
    // Points and contours are maxima over the simple glyphs, four points per rectangle. The 2 is
    // maxZones, and the eight remaining limits are zero.
    maxp.u32(0x00010000).u16(numGlyphs).u16(maxPoints).u16(maxContours).u16(0).u16(0).u16(2).zeros(16);
    tables[tagValue("maxp")] = maxp.data();

    const int em = m_unitsPerEm;
    Writer os2;
    // Script and strikeout values scale with unitsPerEm: with 1000 units, both script boxes are
    // 650 by 600, the subscript offset is 70 and the superscript offset 480, and strikeout is 50
    // thick at 260. The typo descender is negative, while the win descent is the positive
    // m_descender. fsSelection always includes bit 7 (USE_TYPO_METRICS).
    os2.u16(4)
        .i16(a)
        .u16(m_weight)
        .u16(5)
        .u16(0)
        .i16(em * 65 / 100)
        .i16(em * 60 / 100)
        .i16(0)
        .i16(em * 7 / 100) // subscript
        .i16(em * 65 / 100)
        .i16(em * 60 / 100)
        .i16(0)
        .i16(em * 48 / 100) // superscript
        .i16(em * 5 / 100)
        .i16(em * 26 / 100) // strikeout
        .i16(0)
        .zeros(10) // family class, panose
        .u32(1)
        .u32(0)
        .u32(0)
        .u32(0) // Basic Latin
        .tag("TSCP")
        .u16((m_italic ? 0x01 : 0) | (bold ? 0x20 : 0) | (!bold && !m_italic ? 0x40 : 0) | 0x80)
        .u16(chars.isEmpty() ? 0 : chars.first())
        .u16(chars.isEmpty() ? 0 : chars.last())
        .i16(m_ascender)
        .i16(-m_descender)
        .i16(0)
        .u16(m_ascender)
        .u16(m_descender)
        .u32(1)
        .u32(0) // Latin 1
        .i16(m_ascender / 2)
        .i16(top)
        .u16(0)
        .u16(0x20)
        .u16(0);
    tables[tagValue("OS/2")] = os2.data();

    tables[tagValue("hmtx")] = hmtx.data();
    tables[tagValue("loca")] = loca.data();
    tables[tagValue("glyf")] = glyf.data();

    // cmap format 4: one segment per run of consecutive characters (their
    // glyphs are consecutive too), then the closing 0xFFFF segment.
    struct Segment {
        int start, end, delta;
    };
    QList<Segment> segments;
    for (int i = 0; i < chars.size(); ++i) {
        // Glyph numbers are character indices plus one, so one delta serves a whole run of
        // consecutive codes. With only printable ASCII, 0x20 gets glyph 1 and the single segment's
        // delta is 1 - 32 = -31.
        const int glyph = i + 1;
        if (!segments.isEmpty() && segments.last().end + 1 == chars[i])
            segments.last().end = chars[i];
        else
            segments.append({chars[i], chars[i], glyph - chars[i]});
    }
    // The closing segment's delta of 1 sends 0xFFFF to glyph 0, because 0xFFFF + 1 wraps modulo
    // 65536.
    segments.append({0xFFFF, 0xFFFF, 1});
    const int segCount = int(segments.size());
    int power = 1, log2 = 0;
    while (power * 2 <= segCount) {
        power *= 2;
        ++log2;
    }
    Writer sub;
    // The length is 16 fixed bytes plus 8 per segment (end, start, delta and range offset). For 3
    // segments, segCountX2 is 6, searchRange 4, entrySelector 1 and rangeShift 2.
    sub.u16(4).u16(16 + 8 * segCount).u16(0).u16(segCount * 2).u16(power * 2).u16(log2).u16(segCount * 2 - power * 2);
    for (const Segment &s : segments)
        sub.u16(s.end);
    // reservedPad, which sits between the end codes and the start codes.
    sub.u16(0);
    for (const Segment &s : segments)
        sub.u16(s.start);
    for (const Segment &s : segments)
        sub.u16(uint16_t(s.delta));
    // Every idRangeOffset is zero, so glyphs come from the delta alone.
    for (int i = 0; i < segCount; ++i)
        sub.u16(0);
    Writer cmap;
    // Two encoding records, (0, 3) and (3, 1), both point to offset 20. That is the one subtable,
    // placed right after the 4-byte header and two 8-byte records.
    cmap.u16(0).u16(2).u16(0).u16(3).u32(20).u16(3).u16(1).u32(20).bytes(sub.data());
    tables[tagValue("cmap")] = cmap.data();

    Writer post;
    // Format 3 carries no glyph names. The italic angle is 16.16 fixed, so 0xFFF40000 reads as
    // -12.0. Underline position is -em/10 and thickness em/20.
    post.u32(0x00030000).u32(m_italic ? 0xFFF40000u : 0).i16(-em / 10).i16(em / 20).u32(0).zeros(16);
    tables[tagValue("post")] = post.data();

    const QList<NameRecord> records = nameRecords();
    Writer name, strings;
    // The string area starts after the 6-byte header and 12 bytes per record. Each record's offset
    // is measured from there, which is why strings.size() is taken before appending.
    name.u16(0).u16(records.size()).u16(6 + 12 * records.size());
    for (const NameRecord &r : records) {
        name.u16(r.platformId)
            .u16(r.encodingId)
            .u16(r.languageId)
            .u16(r.nameId)
            .u16(r.bytes.size())
            .u16(strings.size());
        // Strings are appended in record order with no sharing, so identical texts are stored
        // twice.
        strings.bytes(r.bytes);
    }
    name.bytes(strings.data());
    tables[tagValue("name")] = name.data();

    if (m_dsig) {
        Writer dsig;
        // Version 1, zero signatures and zero flags: 8 bytes in all.
        dsig.u32(1).u16(0).u16(0);
        tables[tagValue("DSIG")] = dsig.data();
    }

    return assembleSfnt(tables);
}

// Reads each font's directory, then writes the ttcf header, all offset tables, and finally all
// tables, with offsets rewritten from the collection's start. Each face's tables are copied
// separately, even when two faces hold identical tables.
QByteArray buildCollection(const QList<QByteArray> &fonts)
{
    struct Entry {
        uint32_t tag, sum, offset, length;
    };
    QList<QList<Entry>> directories;
    for (const QByteArray &font : fonts) {
        QList<Entry> entries;
        // A font shorter than 12 bytes gives an empty directory, and entries that would run past
        // the font's end are dropped.
        const int n = font.size() >= 12 ? readU16(font, 4) : 0;
        for (int i = 0; i < n && 12 + 16 * (i + 1) <= font.size(); ++i) {
            const qsizetype at = 12 + 16 * i;
            entries.append({readU32(font, at), readU32(font, at + 4), readU32(font, at + 8), readU32(font, at + 12)});
        }
        directories.append(entries);
    }

    Writer header;
    header.tag("ttcf").u32(0x00010000).u32(uint32_t(fonts.size()));
    // Directories follow the 12-byte header and one 4-byte offset per font. Two fonts of 11 tables
    // each put the directories at 20 and 20 + 12 + 176 = 208.
    uint32_t directoryAt = uint32_t(12 + 4 * fonts.size());
    for (const auto &entries : directories) {
        header.u32(directoryAt);
        directoryAt += uint32_t(12 + 16 * entries.size());
    }

    // Tables follow all the directories.
    uint32_t tableAt = directoryAt;
    QByteArray directoryBytes, tableBytes;
    for (int f = 0; f < fonts.size(); ++f) {
        Writer d;
        // Keeps each face's own sfnt version, or 0x00010000 when the input is too short to hold
        // one.
        writeOffsetTable(d, fonts[f].size() >= 4 ? readU32(fonts[f], 0) : 0x00010000, int(directories[f].size()));
        for (const Entry &e : directories[f]) {
            // mid clips to the font's bytes, so the stored length is what was actually copied. The
            // checksum is carried over from the source unchanged.
            QByteArray table = fonts[f].mid(e.offset, e.length);
            d.u32(e.tag).u32(e.sum).u32(tableAt).u32(uint32_t(table.size()));
            pad4(table);
            tableBytes.append(table);
            tableAt += uint32_t(table.size());
        }
        directoryBytes.append(d.data());
    }
    return header.data() + directoryBytes + tableBytes;
}

// Every offset is computed before writing so the header can point forward. With the defaults,
// deviceAt is 199 and faceAt 210 (the device name plus NUL is 11 bytes). extentAt is 227 (face
// plus NUL is 17), kernAt is 227 + 2 × 224 = 675, driverAt stays 675 with no kerning, and size is
// 690.
QByteArray buildPfm(const PfmMetrics &m)
{
    constexpr int kHeaderSize = 117;
    constexpr int kExtensionSize = 30;
    constexpr int kExtTextMetricSize = 52;
    const QByteArray device = QByteArrayLiteral("PostScript") + '\0';
    const QByteArray face = m.faceName.toLatin1() + '\0';
    const QByteArray driverInfo = m.postScriptName.toLatin1() + '\0';
    // An inverted range gives no width table and a zero extent-table offset.
    const int charCount = m.lastChar >= m.firstChar ? m.lastChar - m.firstChar + 1 : 0;

    const uint32_t extMetricsAt = kHeaderSize + kExtensionSize;
    const uint32_t deviceAt = extMetricsAt + kExtTextMetricSize;
    const uint32_t faceAt = deviceAt + uint32_t(device.size());
    const uint32_t extentAt = faceAt + uint32_t(face.size());
    const uint32_t kernAt = extentAt + 2 * charCount;
    const uint32_t driverAt = kernAt + (m.kerning.isEmpty() ? 0 : 2 + 4 * uint32_t(m.kerning.size()));
    const uint32_t size = driverAt + uint32_t(driverInfo.size());

    // Descent is whatever the 1000-unit em leaves after the ascent.
    const int descent = 1000 - m.ascent;
    QByteArray copyright = m.copyright.toLatin1().left(60);
    // Cut to 60 Latin-1 bytes and NUL-padded to exactly 60, so the header stays 117 bytes.
    copyright.append(60 - copyright.size(), '\0');

    Writer w(false);
    // The two byte fields after lastChar are counted from firstChar: character 149 when it lies in
    // range (else 0), then the space (else 0). firstChar 32 gives 117 and 0.
    w.u16(0x0100)
        .u32(size)
        .bytes(copyright)
        .u16(0x0081) // vector device font
        .u16(10)
        .u16(300)
        .u16(300) // points, resolutions
        .u16(m.ascent)
        .u16(0)
        .u16(0)
        .u8(m.italic ? 1 : 0)
        .u8(0)
        .u8(0)
        .u16(m.weight)
        .u8(m.charSet)
        .u16(0)
        .u16(1000) // variable pitch; em height
        .u8(0x21)  // variable pitch, Swiss
        .u16(m.averageWidth)
        .u16(m.maxWidth)
        .u8(m.firstChar)
        .u8(m.lastChar)
        .u8(m.lastChar >= 149 && m.firstChar <= 149 ? 149 - m.firstChar : 0)
        .u8(m.firstChar <= 32 ? 32 - m.firstChar : 0)
        .u16(0) // width bytes: FreeType finds the extension right after
        .u32(deviceAt)
        .u32(faceAt)
        .u32(0)
        .u32(0);
    // Q_ASSERT checks only in debug builds; it guards the fixed header size that the extension
    // offsets assume.
    Q_ASSERT(w.size() == kHeaderSize);
    // The extent offset is written only when there are characters, and the kern offset only when
    // there are pairs. The other fields stay zero.
    w.u16(kExtensionSize)
        .u32(extMetricsAt)
        .u32(charCount ? extentAt : 0)
        .u32(0)
        .u32(m.kerning.isEmpty() ? 0 : kernAt)
        .u32(0)
        .u32(driverAt)
        .u32(0);
    w.u16(kExtTextMetricSize)
        .u16(240)
        .u16(0)
        .u16(1000)
        .u16(3)
        .u16(1000)
        .u16(1000)
        .u16(m.ascent * 9 / 10)
        .u16(m.ascent * 6 / 10)
        .u16(m.ascent)
        .u16(descent)
        .i16(m.italic ? -120 : 0) // slant, tenths of a degree
        .i16(-500)
        .i16(140)
        .u16(600)
        .u16(600)
        .i16(100)
        .u16(50)
        .i16(100)
        .i16(150)
        .u16(25)
        .u16(25)
        .i16(260)
        .u16(50)
        .u16(m.kerning.size())
        .u16(0);
    w.bytes(device).bytes(face);
    // Every character gets averageWidth, so all widths are equal.
    for (int i = 0; i < charCount; ++i)
        w.u16(m.averageWidth);
    if (!m.kerning.isEmpty()) {
        // The pair count plus 4 bytes per pair matches the 2 + 4n reserved when driverAt was
        // computed.
        w.u16(m.kerning.size());
        for (const PfmMetrics::KernPair &k : m.kerning)
            w.u8(k.first).u8(k.second).i16(k.amount);
    }
    w.bytes(driverInfo);
    Q_ASSERT(uint32_t(w.size()) == size);
    return w.data();
}

QByteArray truncated(const QByteArray &font, int byteCount)
{
    // A negative count yields an empty array.
    return font.left(std::max(0, byteCount));
}

// For a collection, the first face's directory offset is read from byte 12; otherwise the
// directory starts at 0. A file too short for its offset table comes back unchanged.
QByteArray withDirectoryFault(const QByteArray &font, DirectoryFault fault)
{
    QByteArray out = font;
    qsizetype dir = 0;
    if (out.size() >= 16 && out.startsWith("ttcf"))
        dir = readU32(out, 12);
    if (dir + 12 > out.size())
        return out;
    if (fault == DirectoryFault::HugeTableCount) {
        patchU16(out, dir + 4, 0xFFFF);
        return out;
    }
    const int n = readU16(out, dir + 4);
    // Entries that would run past the file end are left alone.
    for (int i = 0; i < n && dir + 12 + 16 * (i + 1) <= out.size(); ++i) {
        const qsizetype entry = dir + 12 + 16 * i;
        switch (fault) {
        case DirectoryFault::OffsetsPastEnd:
            // Adding 16 × i keeps each bogus offset distinct.
            patchU32(out, entry + 8, 0x7FFF0000u + 16 * i);
            break;
        case DirectoryFault::LengthsPastEnd:
            patchU32(out, entry + 12, 0x7FFFFFF0u);
            break;
        case DirectoryFault::OverflowingRange:
            // 0xFFFFFFF0 + 0x100 exceeds 2^32 and wraps to 0xF0 in 32-bit arithmetic.
            patchU32(out, entry + 8, 0xFFFFFFF0u);
            patchU32(out, entry + 12, 0x100u);
            break;
        case DirectoryFault::HugeTableCount:
            break;
        }
    }
    return out;
}

QByteArray randomBytes(int size, uint32_t seed)
{
    // The mt19937 sequence is fixed by the C++ standard, so a seed gives the same bytes on every
    // platform.
    std::mt19937 engine(seed);
    QByteArray out(std::max(0, size), '\0');
    for (char &c : out)
        c = char(engine() & 0xFF);
    return out;
}

QByteArray scrambled(const QByteArray &font, int count, uint32_t seed)
{
    QByteArray out = font;
    // Damage starts after the directory, whose size comes from the table count at offset 4, so the
    // header and entries stay readable.
    const qsizetype first = font.size() >= 12 ? 12 + 16 * qsizetype(readU16(font, 4)) : 0;
    if (first >= out.size())
        return out;
    std::mt19937 engine(seed);
    // Each pass draws a position and then a value from the same engine; two passes can hit the
    // same byte.
    std::uniform_int_distribution<qsizetype> where(first, out.size() - 1);
    for (int i = 0; i < count; ++i)
        out[where(engine)] = char(engine() & 0xFF);
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any earlier file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(bytes) == bytes.size() && file.commit();
}

QByteArray damagedBehindItsHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // QDataStream reads a QByteArray as a 32-bit length followed by that many bytes.
    QDataStream in(&file);
    QByteArray magic;
    in >> magic;
    // The length field and the magic's bytes, as written.
    file.seek(0);
    // The raw 4-byte length plus the payload reproduce the header byte for byte, and then 5000
    // bytes of 0xFF follow.
    return file.read(4 + magic.size()) + QByteArray(5000, '\xff');
}

} // namespace typoscope::test

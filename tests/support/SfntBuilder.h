#pragma once
// Font files made by the tests themselves: small TrueType fonts with chosen
// names and visibly distinct glyphs, collections of them, Windows .pfm metrics
// for Type 1 outlines, and broken variants for the error paths.
// Everything is plain data building; no state is shared between calls.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

namespace typoscope::test {

// How every mapped character of a font is drawn (U+0020 is always blank).
// With advance width A and ascender H:
//   Box   a filled rectangle, x from A/10 to A - A/10, y from 0 to H*9/10;
//   Bar   a narrow filled bar, x from A*2/5 to A*3/5, same height;
//   Blank no outline at all.
// Glyph 0 (.notdef) is a hollow rectangle in every style, so a character the
// font lacks is told apart from a blank one.
enum class GlyphStyle { Box, Bar, Blank };

// Standard name IDs.
enum NameId : uint16_t {
    kCopyright = 0,
    kFamily = 1,
    kSubfamily = 2,
    kUniqueId = 3,
    kFullName = 4,
    kVersion = 5,
    kPostScriptName = 6,
    kTypographicFamily = 16,
};

// A TrueType (glyf) font: head, hhea, maxp, OS/2 v4, hmtx, cmap (format 4;
// platform 0 encoding 3 and platform 3 encoding 1), loca, glyf, post (format
// 3), name, and optionally an empty DSIG. Checksums are correct, tables are
// 4-byte aligned and the directory is sorted by tag.
//
// Vertical metrics: hhea, OS/2 typo and OS/2 win values all say the same
// (ascender, descender, line gap 0) and head sets "integer ppem". At an em
// size of E pixels (E whole) FreeType gives, with u = unitsPerEm:
//     line height  round(E * (ascender + descender) / u)
//     ascent       ceil(E * ascender / u)   (the baseline's depth below the top)
//     descent      ceil(E * descender / u)
// With the defaults (1000 units, 800 + 200) and E a multiple of 5 these are
// exactly E, 0.8 E and 0.2 E, with no rounding at all.
//
// Names: each set name is written as a Windows record (3, 1, 0x0409,
// UTF-16BE) and a Macintosh record (1, 0, 0, Mac Roman; characters outside
// Mac Roman become '?'). Unless set, family is "Fixture Sans", subfamily
// "Regular", full name the family (plus " " + subfamily when that is not
// "Regular"), PostScript name family and subfamily without blanks joined by
// "-", unique ID "Typoscope Fixture: " + full name, version "Version 1.000".
// Copyright and typographic family are written only when set. Setting a name
// to an empty string leaves that name out of the file.
//
//     QByteArray bytes = SfntBuilder().setFamily(u"Alpha"_s).setStyle(GlyphStyle::Bar).build();
class SfntBuilder {
public:
    struct NameRecord {
        uint16_t platformId;
        uint16_t encodingId;
        uint16_t languageId;
        uint16_t nameId;
        QByteArray bytes; // stored as given
    };

    SfntBuilder &setFamily(const QString &text) { return setName(kFamily, text); }
    SfntBuilder &setSubfamily(const QString &text) { return setName(kSubfamily, text); }
    SfntBuilder &setUniqueId(const QString &text) { return setName(kUniqueId, text); }
    SfntBuilder &setFullName(const QString &text) { return setName(kFullName, text); }
    SfntBuilder &setVersion(const QString &text) { return setName(kVersion, text); }
    SfntBuilder &setPostScriptName(const QString &text) { return setName(kPostScriptName, text); }
    SfntBuilder &setCopyright(const QString &text) { return setName(kCopyright, text); }
    SfntBuilder &setTypographicFamily(const QString &text) { return setName(kTypographicFamily, text); }
    // Any name ID, written as both records; empty text leaves the ID out.
    SfntBuilder &setName(uint16_t nameId, const QString &text);
    // A record written exactly as given, beside the ones above.
    SfntBuilder &addNameRecord(uint16_t platformId, uint16_t encodingId, uint16_t languageId, uint16_t nameId,
                               const QByteArray &bytes);
    // Off: only Windows records (and the raw ones added) are written.
    SfntBuilder &setMacNames(bool on);

    SfntBuilder &setStyle(GlyphStyle style);
    // Characters mapped besides U+0020..U+007E (BMP only; others are ignored).
    SfntBuilder &addCharacters(const QString &characters);
    // Off: only the added characters are mapped.
    SfntBuilder &setPrintableAscii(bool on);
    SfntBuilder &setAdvanceWidth(int units); // every glyph; default 600
    SfntBuilder &setUnitsPerEm(int units);   // default 1000
    SfntBuilder &setAscender(int units);     // above the baseline; default 800
    SfntBuilder &setDescender(int units);    // below the baseline, positive; default 200
    SfntBuilder &setWeight(int weightClass); // OS/2 usWeightClass; 700 or more is bold; default 400
    SfntBuilder &setItalic(bool on);
    SfntBuilder &setDsig(bool on); // an empty DSIG (version 1, no signatures)

    QByteArray build() const;

    // The name records build() writes, sorted as in the file.
    QList<NameRecord> nameRecords() const;
    // The mapped characters, ascending.
    QList<char16_t> characters() const;

private:
    QMap<uint16_t, QString> m_names;
    QList<NameRecord> m_rawNames;
    bool m_macNames = true;
    GlyphStyle m_style = GlyphStyle::Box;
    QString m_extraCharacters;
    bool m_printableAscii = true;
    int m_advance = 600;
    int m_unitsPerEm = 1000;
    int m_ascender = 800;
    int m_descender = 200;
    int m_weight = 400;
    bool m_italic = false;
    bool m_dsig = false;
};

// A 'ttcf' version 1.0 collection whose faces are the given sfnt files, in
// order; each face's tables are copied and its offsets rewritten.
QByteArray buildCollection(const QList<QByteArray> &fonts);

// Windows printer font metrics (.pfm) for a Type 1 font, little-endian, with
// the device name "PostScript", the face name, an extended text metric block,
// a width table, optional pair kerning and the PostScript name as driver info.
// FreeType attaches it to the matching .pfb (FT_Attach_File).
struct PfmMetrics {
    struct KernPair {
        uint8_t first;
        uint8_t second;
        int16_t amount;
    };
    QString faceName = QStringLiteral("Fixture Type One");     // dfFace, Windows-1252
    QString postScriptName = QStringLiteral("FixtureTypeOne"); // driver info
    QString copyright;                                         // dfCopyright, at most 60 bytes kept
    int weight = 400;
    bool italic = false;
    int ascent = 800; // font units of a 1000-unit em
    int averageWidth = 500;
    int maxWidth = 1000;
    uint8_t firstChar = 32;
    uint8_t lastChar = 255;
    uint8_t charSet = 0; // 0 ANSI, 2 symbol
    QList<KernPair> kerning;
};
QByteArray buildPfm(const PfmMetrics &metrics);

// Broken and hostile variants.
// The first byteCount bytes (all of them when the file is shorter).
QByteArray truncated(const QByteArray &font, int byteCount);
enum class DirectoryFault {
    OffsetsPastEnd,  // every table offset points far beyond the file
    LengthsPastEnd,  // every table length runs far beyond the file
    HugeTableCount,  // numTables 0xFFFF, the entries unchanged (FreeType skips
                     // the garbage entries and still opens the font)
    OverflowingRange // offsets near 2^32 so offset + length wraps around
};
// The font with its (first) table directory damaged as named.
QByteArray withDirectoryFault(const QByteArray &font, DirectoryFault fault);
// size bytes from a seeded generator: the same seed gives the same bytes.
QByteArray randomBytes(int size, uint32_t seed);
// The font with count bytes past its directory overwritten at seeded random
// places: a file that still looks like a font but holds nonsense.
QByteArray scrambled(const QByteArray &font, int count, uint32_t seed);

// Writes bytes to path, creating missing folders; false on any failure.
bool writeFile(const QString &path, const QByteArray &bytes);

// A kept file of ours with its header (the first byte array QDataStream wrote,
// its magic) intact and 0xFF bytes behind it: every count then claims about
// four billion items.
QByteArray damagedBehindItsHeader(const QString &path);

} // namespace typoscope::test

/*
 * Reads the names, kind and style of each face in a font file by two routes meant to give the same
 * facts. readSfntFacts parses the sfnt table directory and the name, head and OS/2 tables of a
 * file or collection by hand. factsByFreeType instead opens each face through forEachFace and asks
 * factsOfFace. readFontFileFacts tries the parse by hand first and falls back to FreeType when any
 * face fails it. Both routes pick names through SfntNamePicker, and sfntNameString uses the same
 * recordRank order and decodeName for single name IDs.
 */
#include "platform/linux/FontFileNames.h"

#include "platform/linux/FreeTypeSupport.h"

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TAGS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <cstring>
#include <optional>

namespace typoscope {
namespace {

// decodeName looks up bytes from 0x80 upward here at index c - 0x80. Bytes below 0x80 are taken as
// they are.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// These records hold big-endian 16-bit units: any Apple Unicode record, and Microsoft records
// under the symbol, Unicode or UCS-4 encoding IDs.
bool isUtf16Record(const FT_SfntName &name)
{
    if (name.platform_id == TT_PLATFORM_APPLE_UNICODE)
        return true;
    return name.platform_id == TT_PLATFORM_MICROSOFT &&
           (name.encoding_id == TT_MS_ID_SYMBOL_CS || name.encoding_id == TT_MS_ID_UNICODE_CS ||
            name.encoding_id == TT_MS_ID_UCS_4);
}

bool isMacRomanRecord(const FT_SfntName &name)
{
    return name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN;
}

// Reads 16-bit records as big-endian byte pairs and drops an odd trailing byte; bytes 0x00 0x41,
// for example, give 'A'. Records in any other encoding decode to an empty string, and callers
// treat that as no name. The result is cut to kMaxFaceNameUnits.
QString decodeName(const FT_SfntName &name)
{
    QString text;
    if (isUtf16Record(name)) {
        text.reserve(static_cast<qsizetype>(name.string_len / 2));
        for (FT_UInt i = 0; i + 1 < name.string_len; i += 2)
            text.append(QChar(static_cast<char16_t>((name.string[i] << 8) | name.string[i + 1])));
    } else if (isMacRomanRecord(name)) {
        text.reserve(static_cast<qsizetype>(name.string_len));
        for (FT_UInt i = 0; i < name.string_len; ++i) {
            const unsigned char c = name.string[i];
            text.append(QChar(c < 0x80 ? char16_t(c) : kMacRomanHigh[c - 0x80]));
        }
    }
    // A name stops at an embedded zero, as GDI's face names do.
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    text.truncate(kMaxFaceNameUnits);
    return text;
}

// Lower is better; -1 for a record we cannot read.
int recordRank(const FT_SfntName &name)
{
    if (name.platform_id == TT_PLATFORM_MICROSOFT && isUtf16Record(name)) {
        if (name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES)
            return 0;
        if ((name.language_id & 0x3FF) == 0x09) // any English
            return 1;
        return 4;
    }
    if (name.platform_id == TT_PLATFORM_APPLE_UNICODE)
        return 2;
    if (isMacRomanRecord(name))
        return name.language_id == TT_MAC_LANGID_ENGLISH ? 3 : 5;
    return -1;
}

// Name IDs 1, 4 and 16, each from the best record that decodes to a
// non-empty text: Microsoft English first, then Unicode, then Macintosh
// English, then any other language.
struct SfntNames {
    // Each field stays empty when no record of its ID decodes to text.
    QString family, fullName, typographicFamily;
};

// Takes the records in the file's order: a later record of the same rank
// never replaces an earlier one.
class SfntNamePicker {
public:
    // Only name IDs 1, 4 and 16 are taken. A record replaces the held one only at a strictly lower
    // rank. A record that decodes to nothing leaves the rank alone, so a worse record later in the
    // file can still fill the slot.
    void offer(const FT_SfntName &name)
    {
        int slot = -1;
        if (name.name_id == TT_NAME_ID_FONT_FAMILY)
            slot = 0;
        else if (name.name_id == TT_NAME_ID_FULL_NAME)
            slot = 1;
        else if (name.name_id == TT_NAME_ID_TYPOGRAPHIC_FAMILY)
            slot = 2;
        if (slot < 0)
            return;
        const int rank = recordRank(name);
        if (rank < 0 || rank >= m_bestRank[slot])
            return;
        QString text = decodeName(name);
        if (text.isEmpty())
            return;
        *m_targets[slot] = std::move(text);
        m_bestRank[slot] = rank;
    }
    // Public so that callers can move the names out once all records have been offered.
    SfntNames names;

private:
    // 100 is above every real rank, whose highest is 5, so the first readable record of each ID
    // always fills its slot.
    int m_bestRank[3] = {100, 100, 100};
    // These pointers point into this picker's own names member, one per slot, in the order family,
    // full name, typographic family.
    QString *m_targets[3] = {&names.family, &names.fullName, &names.typographicFamily};
};

// Records that FreeType fails to fetch are skipped.
SfntNames readSfntNames(FT_Face face)
{
    SfntNamePicker picker;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) == 0)
            picker.offer(name);
    }
    return std::move(picker.names);
}

// With a null buffer, FT_Load_Sfnt_Table only looks the table up, so a zero result means the table
// is present.
bool hasTable(FT_Face face, FT_ULong tag)
{
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0;
}

// An sfnt with a CFF or CFF2 table is Cff even when it also has glyf. A scalable sfnt without
// either kind of outline is TrueType, and an unscalable one is Bitmap. Outside sfnt, unscalable
// faces are Bitmap, FreeType's "CFF" format is Cff, and every other scalable face is Type1.
FontKind kindOf(FT_Face face)
{
    if (FT_IS_SFNT(face)) {
        if (hasTable(face, TTAG_CFF) || hasTable(face, TTAG_CFF2))
            return FontKind::Cff;
        if (hasTable(face, TTAG_glyf) || FT_IS_SCALABLE(face))
            return FontKind::TrueType;
        return FontKind::Bitmap;
    }
    if (!FT_IS_SCALABLE(face))
        return FontKind::Bitmap;
    const char *format = FT_Get_Font_Format(face);
    if (format && std::strcmp(format, "CFF") == 0)
        return FontKind::Cff;
    return FontKind::Type1;
}

QString fromFreeType(const char *text)
{
    return text ? QString::fromLatin1(text) : QString();
}

// Big-endian fields of a table read whole.
struct Bytes {
    // Holds a reference, so a Bytes must not outlive its vector. has() compares count against the
    // room left instead of adding, so at + count cannot overflow. u16 and u32 check nothing, so
    // callers bound their reads first.
    const std::vector<unsigned char> &data;
    bool has(std::size_t at, std::size_t count) const { return at <= data.size() && count <= data.size() - at; }
    unsigned u16(std::size_t at) const { return unsigned(data[at]) << 8 | data[at + 1]; }
    std::uint32_t u32(std::size_t at) const { return std::uint32_t(u16(at)) << 16 | u16(at + 2); }
};

// Resizes out before any check. Offset and count are tested against the file size without adding
// them together. A zero count succeeds without reading.
bool readExactly(freetype::FontFile &file, std::uint64_t offset, std::size_t count, std::vector<unsigned char> &out)
{
    out.resize(count);
    return std::uint64_t(file.size()) >= offset && std::uint64_t(file.size()) - offset >= count &&
           (count == 0 || file.read(static_cast<unsigned long>(offset), out.data(), count) == count);
}

// Reads the 12-byte header and the table records of 16 bytes each: tag at 0, offset at 8, length
// at 12. A face is refused unless it has name and head tables and glyf or CFF outlines. When a tag
// repeats, the last record of name, head or OS/2 wins.
std::optional<FontFaceFacts> readSfntFace(freetype::FontFile &file, std::uint32_t directoryOffset, int faceIndex)
{
    std::vector<unsigned char> header;
    if (!readExactly(file, directoryOffset, 12, header))
        return std::nullopt;
    const std::uint32_t version = Bytes{header}.u32(0);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
        return std::nullopt;
    const unsigned tableCount = Bytes{header}.u16(4);
    std::vector<unsigned char> records;
    if (!readExactly(file, std::uint64_t(directoryOffset) + 12, std::size_t(tableCount) * 16, records))
        return std::nullopt;
    struct Table {
        std::uint32_t offset = 0, length = 0;
        bool present = false;
    };
    Table name, head, os2;
    bool glyf = false, cff = false, dsig = false;
    for (unsigned i = 0; i < tableCount; ++i) {
        const Bytes record{records};
        const std::uint32_t tag = record.u32(i * 16);
        const Table table{record.u32(i * 16 + 8), record.u32(i * 16 + 12), true};
        // A table outside the file is left to FreeType's own judgement.
        if (std::uint64_t(table.offset) + table.length > std::uint64_t(file.size()))
            return std::nullopt;
        if (tag == TTAG_name)
            name = table;
        else if (tag == TTAG_head)
            head = table;
        else if (tag == TTAG_OS2)
            os2 = table;
        glyf = glyf || tag == TTAG_glyf;
        cff = cff || tag == TTAG_CFF || tag == TTAG_CFF2;
        dsig = dsig || tag == TTAG_DSIG;
    }
    if (!name.present || !head.present || (!glyf && !cff))
        return std::nullopt;

    FontFaceFacts facts;
    facts.faceIndex = faceIndex;
    // A face with both outline kinds counts as Cff, the same as in kindOf.
    facts.kind = cff ? FontKind::Cff : FontKind::TrueType;
    facts.hasDsig = dsig;
    std::vector<unsigned char> table;
    // Style as FreeType sets it: OS/2's selection when the table holds its
    // first version's fields, else the header's Macintosh style.
    if (os2.present && os2.length >= 78) {
        if (!readExactly(file, os2.offset, 78, table))
            return std::nullopt;
        // The selection field sits at offset 62. Either of bits 0x200 and 0x001 marks the face
        // italic.
        const unsigned selection = Bytes{table}.u16(62);
        facts.italic = (selection & 0x201) != 0;
        facts.bold = (selection & 0x20) != 0;
    } else {
        // The head table must hold at least 54 bytes. Its macStyle field at offset 44 gives bold
        // in bit 0 and italic in bit 1.
        if (head.length < 54 || !readExactly(file, head.offset, 54, table))
            return std::nullopt;
        const unsigned macStyle = Bytes{table}.u16(44);
        facts.bold = (macStyle & 1) != 0;
        facts.italic = (macStyle & 2) != 0;
    }

    // The name table is read whole into the same buffer, which readExactly resizes to the table's
    // length.
    if (!readExactly(file, name.offset, name.length, table))
        return std::nullopt;
    const Bytes names{table};
    if (!names.has(0, 6))
        return std::nullopt;
    const unsigned format = names.u16(0);
    const unsigned count = names.u16(2);
    // Storage starts after a 6-byte header and 12 bytes per record. Format 1 adds a 2-byte count
    // and 4 bytes per language-tag record. Example: 10 records give 126, and format 1 with 2 tags
    // gives 126 + 2 + 8 = 136.
    std::size_t storageStart = 6 + std::size_t(count) * 12;
    if (format == 1) {
        if (!names.has(storageStart, 2))
            return std::nullopt;
        storageStart += 2 + std::size_t(names.u16(storageStart)) * 4;
    }
    // This check keeps every record's fields inside the table, so the u16 reads in the loop below
    // stay in bounds.
    if (storageStart > table.size())
        return std::nullopt;
    // The storage offset is counted from the start of the name table.
    const std::size_t storage = names.u16(4);
    SfntNamePicker picker;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t at = 6 + std::size_t(i) * 12;
        FT_SfntName record{};
        record.platform_id = FT_UShort(names.u16(at));
        record.encoding_id = FT_UShort(names.u16(at + 2));
        record.language_id = FT_UShort(names.u16(at + 4));
        record.name_id = FT_UShort(names.u16(at + 6));
        const std::size_t length = names.u16(at + 8);
        const std::size_t start = storage + names.u16(at + 10);
        // As FreeType does: empty strings and strings outside the storage are no records.
        if (length == 0 || start < storageStart || start + length > table.size())
            continue;
        // Points into the table buffer. The picker decodes it into a QString at once, before the
        // buffer goes away.
        record.string = table.data() + start;
        record.string_len = FT_UInt(length);
        picker.offer(record);
    }
    // Names FreeType would make up from elsewhere are left to it.
    if (picker.names.family.isEmpty() || picker.names.fullName.isEmpty())
        return std::nullopt;
    facts.family = std::move(picker.names.family);
    facts.fullName = std::move(picker.names.fullName);
    facts.typographicFamily = std::move(picker.names.typographicFamily);
    return facts;
}

} // namespace

// A null face gives default facts. Bold and italic come from FreeType's style flags, and a
// non-sfnt face takes its full name from the PostScript font info. When the name records give
// nothing, the family comes from FreeType. The full name is then built from the family and style:
// "Foo" with "Bold" gives "Foo Bold", while "Foo" with "regular" gives "Foo".
FontFaceFacts factsOfFace(FT_FaceRec_ *face)
{
    FontFaceFacts facts;
    if (!face)
        return facts;
    // Keeps only the low 16 bits, since FreeType keeps a named instance number in the high bits.
    facts.faceIndex = static_cast<int>(face->face_index & 0xFFFF);
    facts.kind = kindOf(face);
    facts.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    facts.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    const QString ftFamily = fromFreeType(face->family_name);
    const QString ftStyle = fromFreeType(face->style_name);
    if (FT_IS_SFNT(face)) {
        SfntNames names = readSfntNames(face);
        facts.family = std::move(names.family);
        facts.fullName = std::move(names.fullName);
        facts.typographicFamily = std::move(names.typographicFamily);
        facts.hasDsig = hasTable(face, TTAG_DSIG);
    } else {
        PS_FontInfoRec info;
        if (FT_Get_PS_Font_Info(face, &info) == 0)
            facts.fullName = fromFreeType(info.full_name);
    }
    // Files without the name records still get usable names.
    if (facts.family.isEmpty())
        facts.family = ftFamily;
    if (facts.fullName.isEmpty() && !facts.family.isEmpty()) {
        facts.fullName = facts.family;
        if (!ftStyle.isEmpty() && ftStyle.compare(QLatin1String("Regular"), Qt::CaseInsensitive) != 0)
            facts.fullName += QLatin1Char(' ') + ftStyle;
    }
    facts.fullName.truncate(kMaxFaceNameUnits);
    facts.family.truncate(kMaxFaceNameUnits);
    return facts;
}

bool forEachFace(const std::shared_ptr<freetype::FontFile> &file, const std::shared_ptr<freetype::FontFile> &metrics,
                 const std::function<void(std::unique_ptr<freetype::Face>)> &take)
{
    auto first = freetype::Face::open(file, 0);
    if (!first)
        return false;
    // Metrics FreeType cannot attach make the pair no font, as they would
    // for the system.
    if (metrics && !first->attach(metrics))
        return false;
    // A hostile collection header may claim thousands of faces.
    const long count = metrics ? 1 : std::min<long>(first->get()->num_faces, kMaxFacesPerFontFile);
    take(std::move(first));
    // A face that fails to open is skipped, and the walk goes on with the next index.
    for (long i = 1; i < count; ++i) {
        if (auto face = freetype::Face::open(file, i))
            take(std::move(face));
    }
    return true;
}

// A header that is not "ttcf" is read as a single face at offset 0. A collection gives its face
// count at offset 8 and the 4-byte face offsets from offset 12. At most kMaxFacesPerFontFile faces
// are read, so a count of 300 reads 256. A zero count, or any face that fails, gives nullopt, so
// the caller falls back to FreeType for the whole file.
std::optional<std::vector<FontFaceFacts>> readSfntFacts(freetype::FontFile &file)
{
    std::vector<unsigned char> header;
    if (!readExactly(file, 0, 12, header))
        return std::nullopt;
    const Bytes bytes{header};
    if (bytes.u32(0) != 0x74746366 /* ttcf */) {
        auto face = readSfntFace(file, 0, 0);
        if (!face)
            return std::nullopt;
        return std::vector<FontFaceFacts>{std::move(*face)};
    }
    const std::uint32_t count = bytes.u32(8);
    if (count == 0)
        return std::nullopt;
    const std::uint32_t kept = std::min<std::uint32_t>(count, kMaxFacesPerFontFile);
    std::vector<unsigned char> offsets;
    if (!readExactly(file, 12, std::size_t(kept) * 4, offsets))
        return std::nullopt;
    std::vector<FontFaceFacts> faces;
    for (std::uint32_t i = 0; i < kept; ++i) {
        auto face = readSfntFace(file, Bytes{offsets}.u32(i * 4), int(i));
        if (!face)
            return std::nullopt;
        faces.push_back(std::move(*face));
    }
    return faces;
}

namespace {

// The result of forEachFace is not checked: when face 0 cannot be opened, the list is simply
// empty.
std::vector<FontFaceFacts> factsByFreeType(const std::shared_ptr<freetype::FontFile> &file)
{
    std::vector<FontFaceFacts> faces;
    // One face open at a time: only the facts are kept.
    forEachFace(file, nullptr,
                [&](std::unique_ptr<freetype::Face> face) { faces.push_back(factsOfFace(face->get())); });
    return faces;
}

} // namespace

// A file that cannot be opened gives an empty list.
std::vector<FontFaceFacts> readFontFileFacts(const QString &path)
{
    const auto file = freetype::FontFile::open(path);
    if (!file)
        return {};
    if (auto quick = readSfntFacts(*file))
        return std::move(*quick);
    return factsByFreeType(file);
}

// Opens the path and parses it by hand only, with no FreeType fallback.
std::optional<std::vector<FontFaceFacts>> readSfntFacts(const QString &path)
{
    const auto file = freetype::FontFile::open(path);
    return file ? readSfntFacts(*file) : std::nullopt;
}

// Always reads through FreeType, skipping the parse by hand.
std::vector<FontFaceFacts> readFontFileFactsByFreeType(const QString &path)
{
    const auto file = freetype::FontFile::open(path);
    return file ? factsByFreeType(file) : std::vector<FontFaceFacts>();
}

// Uses the same ranking and decoding as SfntNamePicker, applied to any single name ID. A null or
// non-sfnt face gives an empty string.
QString sfntNameString(FT_FaceRec_ *face, unsigned nameId)
{
    QString best;
    int bestRank = 100;
    const FT_UInt count = face && FT_IS_SFNT(face) ? FT_Get_Sfnt_Name_Count(face) : 0;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != nameId)
            continue;
        const int rank = recordRank(name);
        if (rank < 0 || rank >= bestRank)
            continue;
        QString text = decodeName(name);
        if (text.isEmpty())
            continue;
        best = std::move(text);
        bestRank = rank;
    }
    return best;
}

// Two faces "A" and "B" give "A & B", and an empty list gives an empty string. A face with an
// empty full name still adds its separator.
QString joinedFullNames(const std::vector<FontFaceFacts> &faces)
{
    QString joined;
    for (const FontFaceFacts &face : faces) {
        if (!joined.isEmpty())
            joined += QLatin1String(" & ");
        joined += face.fullName;
    }
    return joined;
}

// Every Cff face is labelled OpenType, including bare CFF files outside an sfnt.
QString fontKindSuffix(FontKind kind)
{
    switch (kind) {
    case FontKind::TrueType:
        return QStringLiteral(" (TrueType)");
    case FontKind::Cff:
        return QStringLiteral(" (OpenType)");
    case FontKind::Type1:
        return QStringLiteral(" (Type 1)");
    case FontKind::Bitmap:
        return QStringLiteral(" (Bitmap)");
    }
    return {};
}

} // namespace typoscope

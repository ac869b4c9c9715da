#pragma once
// Writes the smallest sfnt the naming reader accepts: an offset table, a
// directory of a few tables with "name" last, two filler tables and a naming
// table with the records given, in that order. The positions of its parts are
// handed back so a test can break exactly one field.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace typoscope::test {

struct NameEntry {
    std::uint16_t platformId = 3; // Microsoft
    std::uint16_t encodingId = 1; // Unicode BMP
    std::uint16_t languageId = 0x0409;
    std::uint16_t nameId = 0;
    std::string bytes; // the string as stored
};

inline std::string utf16be(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

// A Microsoft Unicode record in US English unless told otherwise.
inline NameEntry msName(std::uint16_t nameId, std::u16string_view text, std::uint16_t languageId = 0x0409)
{
    return {3, 1, languageId, nameId, utf16be(text)};
}

inline void putBigEndian16(std::string &bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

inline void putBigEndian32(std::string &bytes, std::size_t at, std::uint32_t value)
{
    putBigEndian16(bytes, at, static_cast<std::uint16_t>(value >> 16));
    putBigEndian16(bytes, at + 2, static_cast<std::uint16_t>(value & 0xFFFF));
}

struct NamingFont {
    std::string bytes;
    std::size_t nameEntry = 0; // the "name" directory entry
    std::size_t table = 0;     // the naming table (its header)
    std::size_t records = 0;   // the first name record
    std::size_t storage = 0;   // the string storage
};

inline NamingFont buildNamingFont(const std::vector<NameEntry> &names)
{
    const std::vector<std::string_view> tags = {"OS/2", "cmap", "name"};
    constexpr std::size_t kFillerSize = 8;
    NamingFont font;
    std::string &out = font.bytes;
    out.assign(12, '\0');
    putBigEndian32(out, 0, 0x00010000);
    putBigEndian16(out, 4, static_cast<std::uint16_t>(tags.size()));
    const std::size_t dataStart = 12 + 16 * tags.size();
    font.table = dataStart + kFillerSize * (tags.size() - 1);
    font.records = font.table + 6;
    font.storage = font.records + 12 * names.size();
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::size_t entry = out.size();
        out.append(16, '\0');
        out.replace(entry, 4, tags[i]);
        const bool isName = tags[i] == "name";
        if (isName)
            font.nameEntry = entry;
        putBigEndian32(out, entry + 8, static_cast<std::uint32_t>(isName ? font.table : dataStart + kFillerSize * i));
    }
    out.append(kFillerSize * (tags.size() - 1), '\x11');

    std::string strings;
    out.append(6, '\0');
    putBigEndian16(out, font.table + 2, static_cast<std::uint16_t>(names.size()));
    putBigEndian16(out, font.table + 4, static_cast<std::uint16_t>(font.storage - font.table));
    for (const NameEntry &name : names) {
        const std::size_t record = out.size();
        out.append(12, '\0');
        putBigEndian16(out, record, name.platformId);
        putBigEndian16(out, record + 2, name.encodingId);
        putBigEndian16(out, record + 4, name.languageId);
        putBigEndian16(out, record + 6, name.nameId);
        putBigEndian16(out, record + 8, static_cast<std::uint16_t>(name.bytes.size()));
        putBigEndian16(out, record + 10, static_cast<std::uint16_t>(strings.size()));
        strings += name.bytes;
    }
    out += strings;
    putBigEndian32(out, font.nameEntry + 12, static_cast<std::uint32_t>(out.size() - font.table));
    return font;
}

} // namespace typoscope::test

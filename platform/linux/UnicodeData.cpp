/*
 * Wraps ICU's character properties: the name of a code point, the code point for a name, the block
 * of a code point, and the list of all blocks. Names are looked up with the plain Unicode name
 * first and the extended name as a fallback. The block list is built by scanning the whole code
 * space on the first call to unicodeBlocks() and is kept for later calls.
 */
#include "platform/UnicodeData.h"

#include <unicode/uchar.h>

namespace typoscope {

QString unicodeCharacterName(char32_t codePoint)
{
    char buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_charName(UChar32(codePoint), U_UNICODE_CHAR_NAME, buffer, sizeof buffer, &status);
    // A code point without a name of its own gives length 0, so the extended choice is tried;
    // status is reset first because ICU calls do nothing when given a failed status.
    if (U_FAILURE(status) || length == 0) {
        status = U_ZERO_ERROR;
        length = u_charName(UChar32(codePoint), U_EXTENDED_CHAR_NAME, buffer, sizeof buffer, &status);
    }
    if (U_FAILURE(status))
        return {};
    // The returned length leaves out the terminator, so exactly the name's characters are copied.
    return QString::fromLatin1(buffer, length);
}

int unicodeBlockOf(char32_t codePoint)
{
    return ublock_getCode(UChar32(codePoint));
}

const std::vector<UnicodeBlock> &unicodeBlocks()
{
    // Built once, on first use, as a static local; every later call returns the same list.
    static const std::vector<UnicodeBlock> blocks = [] {
        std::vector<UnicodeBlock> list;
        // Runs of equal block codes over the code space, in order. Blocks
        // start and end on multiples of 16, so one look-up per 16 code points.
        constexpr UChar32 kStep = 16;
        auto close = [&list](int code, UChar32 first, UChar32 last) {
            // Unassigned stretches are dropped, so the list has gaps between blocks.
            if (code == UBLOCK_NO_BLOCK || code == UBLOCK_INVALID_CODE)
                return;
            const char *name = u_getPropertyValueName(UCHAR_BLOCK, code, U_LONG_PROPERTY_NAME);
            QString text = name ? QString::fromLatin1(name) : QString::number(code);
            // ICU's long names use underscores, so "Basic_Latin" becomes "Basic Latin".
            text.replace(QLatin1Char('_'), QLatin1Char(' '));
            list.push_back({code, text, char32_t(first), char32_t(last)});
        };
        int current = ublock_getCode(0);
        UChar32 start = 0;
        // The code at 0 was read before the loop, so scanning starts at the next step; the last
        // open run is closed after the loop.
        for (UChar32 c = kStep; c <= 0x10FFFF; c += kStep) {
            const int code = ublock_getCode(c);
            if (code != current) {
                close(current, start, c - 1);
                current = code;
                start = c;
            }
        }
        close(current, start, 0x10FFFF);
        return list;
    }();
    return blocks;
}

std::optional<char32_t> characterNamed(const QString &name)
{
    // Trimmed and upper-cased so a lower-case name still matches ICU's upper-case names.
    const QByteArray upper = name.trimmed().toUpper().toLatin1();
    if (upper.isEmpty())
        return std::nullopt;
    // The first choice that resolves wins, so a standard name takes precedence over an alias.
    for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_EXTENDED_CHAR_NAME, U_CHAR_NAME_ALIAS}) {
        UErrorCode status = U_ZERO_ERROR;
        const UChar32 c = u_charFromName(choice, upper.constData(), &status);
        if (U_SUCCESS(status) && c >= 0)
            return char32_t(c);
    }
    return std::nullopt;
}

} // namespace typoscope

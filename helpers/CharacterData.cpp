/*
 * Holds one face's mapped characters and derives a per-block view and searches from them. m_all
 * must be sorted by ascending code point, because every lookup here is a binary search on
 * codePoint. setBlock fills m_shown. indexOf and find give positions in whatever shown() returns,
 * so after setBlock they count within that block.
 */
#include "helpers/CharacterData.h"

#include "platform/UnicodeData.h"

#include <QRegularExpression>

#include <algorithm>

namespace typoscope {

CharacterData::CharacterData(std::vector<MappedCharacter> characters) : m_all(std::move(characters)) {}

void CharacterData::setBlock(int block)
{
    m_block = block;
    m_shown.clear();
    if (block == 0)
        return;
    for (const UnicodeBlock &range : unicodeBlocks()) {
        if (range.code != block)
            continue;
        // Every unicodeBlocks entry with this code adds its range; lower_bound jumps to the first
        // character at or after range.first.
        auto first = std::lower_bound(m_all.begin(), m_all.end(), range.first,
                                      [](const MappedCharacter &c, char32_t cp) { return c.codePoint < cp; });
        for (; first != m_all.end() && first->codePoint <= range.last; ++first)
            m_shown.push_back(*first);
    }
}

std::vector<int> CharacterData::blocksPresent() const
{
    std::vector<int> present;
    auto character = m_all.begin();
    for (const UnicodeBlock &range : unicodeBlocks()) {
        // Searching on from the previous position only works if unicodeBlocks() lists ranges in
        // ascending order; an empty block leaves the iterator on a later character for the next
        // range.
        character = std::lower_bound(character, m_all.end(), range.first,
                                     [](const MappedCharacter &c, char32_t cp) { return c.codePoint < cp; });
        if (character != m_all.end() && character->codePoint <= range.last)
            present.push_back(range.code);
    }
    return present;
}

int CharacterData::indexOf(char32_t codePoint) const
{
    const auto &characters = shown();
    const auto at = std::lower_bound(characters.begin(), characters.end(), codePoint,
                                     [](const MappedCharacter &c, char32_t cp) { return c.codePoint < cp; });
    return at != characters.end() && at->codePoint == codePoint ? int(at - characters.begin()) : -1;
}

int CharacterData::find(const QString &query) const
{
    const QString text = query.trimmed();
    if (text.isEmpty())
        return -1;
    static const QRegularExpression codePoint(QStringLiteral("^(?:[Uu]\\+|0[xX])?([0-9A-Fa-f]{2,6})$"));
    const auto hex = codePoint.match(text);
    // Two or more hex digits are a code point; a single typed character is itself.
    if (hex.hasMatch() && text.size() > 1) {
        const int at = indexOf(char32_t(hex.captured(1).toUInt(nullptr, 16)));
        // An unmapped code point is not the end: the text is then tried as a typed character, a
        // full name and a name prefix.
        if (at >= 0)
            return at;
    }
    const QList<uint> typed = text.toUcs4();
    if (typed.size() == 1)
        return indexOf(char32_t(typed.front()));
    if (const auto named = characterNamed(text))
        return indexOf(*named);
    // The first shown character whose name starts with the words given.
    const QString prefix = text.toUpper();
    const auto &characters = shown();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (unicodeCharacterName(characters[i].codePoint).startsWith(prefix))
            return int(i);
    }
    return -1;
}

QString CharacterData::codePointText(char32_t codePoint)
{
    // Pads to at least four hex digits and upper-cases all of it: 0x41 gives "U+0041", 0x1F600
    // gives "U+1F600".
    return QStringLiteral("U+%1").arg(uint(codePoint), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace typoscope

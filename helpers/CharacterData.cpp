#include "helpers/CharacterData.h"

#include "platform/UnicodeData.h"

#include <QRegularExpression>

#include <algorithm>

namespace typoscope {

CharacterData::CharacterData(std::vector<MappedCharacter> characters) : m_all(std::move(characters)), m_shown(m_all) {}

void CharacterData::setBlock(int block)
{
    m_block = block;
    if (block == 0) {
        m_shown = m_all;
        return;
    }
    m_shown.clear();
    for (const UnicodeBlock &range : unicodeBlocks()) {
        if (range.code != block)
            continue;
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
        character = std::lower_bound(character, m_all.end(), range.first,
                                     [](const MappedCharacter &c, char32_t cp) { return c.codePoint < cp; });
        if (character != m_all.end() && character->codePoint <= range.last)
            present.push_back(range.code);
    }
    return present;
}

int CharacterData::indexOf(char32_t codePoint) const
{
    const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), codePoint,
                                     [](const MappedCharacter &c, char32_t cp) { return c.codePoint < cp; });
    return at != m_shown.end() && at->codePoint == codePoint ? int(at - m_shown.begin()) : -1;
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
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        if (unicodeCharacterName(m_shown[i].codePoint).startsWith(prefix))
            return int(i);
    }
    return -1;
}

QString CharacterData::codePointText(char32_t codePoint)
{
    return QStringLiteral("U+%1").arg(uint(codePoint), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace typoscope

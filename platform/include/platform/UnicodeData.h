#pragma once
// Unicode character data for the character map, from ICU: names, blocks and
// the look-up of a character by its name. Threading: any thread.

#include <QString>

#include <optional>
#include <vector>

namespace typoscope {

// The character's Unicode name ("LATIN SMALL LETTER A"); for characters
// without one, ICU's label ("<control-0009>").
QString unicodeCharacterName(char32_t codePoint);

struct UnicodeBlock {
    int code = 0; // ICU's block code; 0 for no block
    QString name; // "Basic Latin"
    char32_t first = 0;
    char32_t last = 0;
};
// The block that holds the character.
int unicodeBlockOf(char32_t codePoint);
// Every block, in code point order.
const std::vector<UnicodeBlock> &unicodeBlocks();

// The character a name names, ignoring case ("latin small letter a").
std::optional<char32_t> characterNamed(const QString &name);

} // namespace typoscope

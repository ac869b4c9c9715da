#pragma once
// The character map's data service, without widgets: the characters one face
// maps, with their Unicode names and blocks (from ICU), filtered by block and
// searched by code point, name or the character itself.
// Threading: user-interface thread.

#include "platform/FontFace.h"

#include <QString>

#include <vector>

namespace typoscope {

class CharacterData {
public:
    CharacterData() = default;
    explicit CharacterData(std::vector<MappedCharacter> characters);

    const std::vector<MappedCharacter> &all() const { return m_all; }
    // The characters in view: those of the chosen block (0: every block).
    const std::vector<MappedCharacter> &shown() const { return m_block == 0 ? m_all : m_shown; }
    void setBlock(int block);
    int block() const { return m_block; }
    // The blocks that hold at least one of the face's characters, in order.
    std::vector<int> blocksPresent() const;

    // The position in shown() of the character the query names: "U+4E00",
    // "0x4e00" or "4E00" (a code point), a Unicode name or the start of one
    // ("latin small letter a", "snowman"), or a typed character. -1 when the
    // face does not map it (or it is outside the chosen block).
    int find(const QString &query) const;
    int indexOf(char32_t codePoint) const;

    static QString codePointText(char32_t codePoint); // "U+4E00"

private:
    std::vector<MappedCharacter> m_all;
    std::vector<MappedCharacter> m_shown; // the chosen block's; empty for every block
    int m_block = 0;
};

} // namespace typoscope

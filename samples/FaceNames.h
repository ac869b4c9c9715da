#pragma once
// The small text and bit rules around a font file's face names: the bit
// fields of the enumeration flags, splitting a description, the first face
// of a collection, the 31-character face cut and the cut of a face that no
// family was found for. Threading: any; pure functions.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace typoscope {

// The bits from low up to but not including high, shifted down to bit 0; a
// high of 32 or more counts as 31, and a high below low gives 0.
std::uint32_t ExtractBitField(std::uint32_t value, unsigned low, unsigned high);

// Pieces of text between delimiters: an empty piece before a delimiter
// becomes defaultText; an empty remainder after the last one is dropped.
QStringList SplitAtDelimiter(const QString &text, QChar delimiter, const QString &defaultText);

// The first face of a collection's description ("A & B" gives "A"): the
// first piece split at "&" without its last character (the blank before the
// "&"), so a description without "&" loses its last character too.
QString FirstCollectionFace(const QString &description);

// A description as a face name: its first 31 characters.
QString CutToFaceName(const QString &description);

// The cut of a face that no family was enumerated for: at the first "(" or
// ASCII digit at position 3 or later (counting from 1), that character and
// the one before it go with the rest ("Alpha Sans (Bold)" gives
// "Alpha Sans", "Alpha 2000" gives "Alpha"). Faces of two characters or
// fewer stay as they are.
QString CutFaceAtStyle(const QString &face);

} // namespace typoscope

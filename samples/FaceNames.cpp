/*
 * Pure helpers behind face names: reading bit fields of the enumeration flags, splitting a
 * description at a delimiter, and cutting a description or face down to the name that gets looked
 * up.
 */
#include "samples/FaceNames.h"

#include "platform/FontServices.h"

namespace typoscope {

std::uint32_t ExtractBitField(std::uint32_t value, unsigned low, unsigned high)
{
    if (high >= 32)
        high = 31;
    if (high < low)
        return 0;
    const unsigned width = high - low; // at most 31, so the mask cannot overflow
    // With low 17 and high 18 the width is 1 and the mask 1, so only bit 17 comes back: 0x20000
    // gives 1.
    return (value >> low) & ((std::uint32_t{1} << width) - 1);
}

QStringList SplitAtDelimiter(const QString &text, QChar delimiter, const QString &defaultText)
{
    QStringList pieces;
    QStringView rest(text);
    for (qsizetype at = rest.indexOf(delimiter); at >= 0; at = rest.indexOf(delimiter)) {
        const QStringView piece = rest.left(at);
        // "a&&b" with defaultText "x" gives a, x, b, and a leading delimiter yields defaultText
        // first.
        pieces.append(piece.isEmpty() ? defaultText : piece.toString());
        rest = rest.mid(at + 1);
    }
    // Empty text gives an empty list.
    if (!rest.isEmpty())
        pieces.append(rest.toString());
    return pieces;
}

QString FirstCollectionFace(const QString &description)
{
    const QStringList pieces = SplitAtDelimiter(description, QLatin1Char('&'), QString());
    if (pieces.isEmpty())
        return description;
    // An empty first piece, from a description starting with "&", has nothing to chop and stays
    // empty.
    return pieces.first().chopped(pieces.first().isEmpty() ? 0 : 1);
}

QString CutToFaceName(const QString &description)
{
    return description.left(kMaxFaceNameLength);
}

QString CutFaceAtStyle(const QString &face)
{
    if (face.size() <= 2)
        return face;
    for (qsizetype i = 2; i < face.size(); ++i) { // position 3 counting from 1
        const char16_t c = face[i].unicode();
        if (c == u'(' || (c >= u'0' && c <= u'9'))
            return face.left(i - 1);
    }
    return face;
}

} // namespace typoscope

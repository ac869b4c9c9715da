#pragma once
// One face of one font file, opened for the helper programs: its naming
// strings and facts, the characters it maps, and drawing from that very file
// (never a face that merely shares its name). Type 1 metrics files (.pfm)
// open with their outline file beside them. Threading: user-interface thread
// only.

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPointF;
class QRectF;

namespace typoscope {

struct FontNameString {
    QString label; // "Full name", "Family", "Version"...
    QString value;
};

struct FontFaceSheet {
    QString fullName;
    QString family;
    QString style;
    QString version;
    QString copyright;
    std::vector<FontNameString> names; // every naming string, in name-ID order
    QString format;                    // "TrueType", "OpenType (CFF)", "Type 1"...
    qint64 fileSize = 0;               // of the file opened (the outline file for Type 1)
    int glyphCount = 0;
    int faceCount = 1;
    int faceIndex = 0;
};

struct MappedCharacter {
    char32_t codePoint = 0;
    unsigned glyphIndex = 0;
};

class FontFace {
public:
    // nullptr when the file is missing, not a regular file or no font;
    // whyNot then says which, in words for the user.
    static std::unique_ptr<FontFace> open(const QString &path, int faceIndex, QString *whyNot);
    ~FontFace();
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    const QString &path() const { return m_path; }
    const FontFaceSheet &sheet() const { return m_sheet; }
    // Every character of the face's Unicode map, ascending.
    const std::vector<MappedCharacter> &characters();

    // One shaped line at the em height in logical pixels; returns its height.
    int drawLine(QPainter &painter, const QPointF &topLeft, int pixelHeight, const QString &text, const QColor &color);
    // One glyph centred in cell, at the em height in logical pixels.
    void drawGlyph(QPainter &painter, const QRectF &cell, unsigned glyphIndex, int pixelHeight, const QColor &color);

private:
    struct Data;
    explicit FontFace(std::unique_ptr<Data> data);
    std::unique_ptr<Data> m_data;
    QString m_path;
    FontFaceSheet m_sheet;
    std::vector<MappedCharacter> m_characters;
    bool m_charactersRead = false;
};

} // namespace typoscope

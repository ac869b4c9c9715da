#pragma once
// The font services of the system's graphics layer: the process's font table
// (load, unload, describe, enumerate), the scalable font resource file, and
// drawing text in a named face. Threading: user-interface thread only.

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;
class QPoint;
class QRect;

namespace typoscope {

// GDI's font types and the extended metric flags the program reads.
inline constexpr int kRasterFontType = 1;
inline constexpr int kDeviceFontType = 2;
inline constexpr int kTrueTypeFontType = 4;
inline constexpr std::uint32_t kPostScriptOpenTypeFlag = 0x20000;
inline constexpr std::uint32_t kTrueTypeOpenTypeFlag = 0x40000;

// GDI keeps face names to 31 characters.
inline constexpr int kMaxFaceNameLength = 31;

struct EnumeratedFace {
    QString faceName; // family name cut to 31 characters
    int fontType = 0;
    std::uint32_t flags = 0;
};

// A font selected into a drawing surface. pixelHeight is the em height in
// logical pixels (points * 96 / 72); zero or below draws nothing.
struct TextFont {
    QString face;
    int pixelHeight = 11;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
};

class FontServices {
public:
    virtual ~FontServices() = default;

    // AddFontResourceW: a font file path, or "x.pfm|y.pfb" for Type 1. Returns the
    // number of faces loaded, 0 on failure. Reference-counted by load name.
    virtual int addFontResource(const QString &loadName) = 0;
    virtual bool removeFontResource(const QString &loadName) = 0;
    // Number of load names currently in the table.
    virtual int loadedResourceCount() const = 0;

    // GetFontResourceInfoW, description query: the full names of the loaded
    // resource's faces joined by " & "; empty when it is not loaded.
    virtual QString fontResourceDescription(const QString &loadName) = 0;

    // EnumFontFamiliesW: loaded resources first, then installed fonts.
    virtual std::vector<EnumeratedFace> enumFontFamilies(const QString &name) = 0;

    // CreateScalableFontResourceW: writes "FONTRES:" + family + NUL into
    // resourceFile (created exclusively); false for an unusable font file.
    virtual bool createScalableFontResource(const QString &resourceFile, const QString &fontFile) = 0;

    // DrawTextW with single line, left/top alignment and clipping to rect;
    // returns the height of the drawn line. inked, when given, is grown to
    // cover every pixel the call changed, in the device's logical pixels (as
    // GDI's accumulated bounds rectangle).
    virtual int drawText(QPainter &painter, const QRect &rect, const TextFont &font, const QString &text,
                         QRect *inked = nullptr) = 0;
    // TextOut: unclipped (bounded by the painter's device).
    virtual void textOut(QPainter &painter, const QPoint &topLeft, const TextFont &font, const QString &text,
                         QRect *inked = nullptr) = 0;
};

// Points at 96 logical dots per inch, rounded as GDI's MulDiv does.
int pointsToPixels(int points);

} // namespace typoscope

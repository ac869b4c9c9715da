#pragma once
// The face names of one font file while its entry is drawn: the loaded
// file's description, the face to draw with, the family the system offers
// under it, the name read through a temporary font resource file, and the
// font-type icon; resolved in a fixed order with its fallbacks. Nothing is
// kept between entries except the last sample face, which the caller owns.
// Threading: user-interface thread only.

#include "platform/FontServices.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace typoscope {

class Platform;

// The temporary font resource file, in the run's private temporary folder.
inline const QString kTemporaryFontResourceName = QStringLiteral("~TEMP.FOT");

// The temporary font resource file could not be read back. The samples list
// shows the entry as a bad font file.
class FontResourceReadError : public std::runtime_error {
public:
    explicit FontResourceReadError(int errorCode);
    int errorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};

// Icon indexes of the samples list beyond the font-type codes 0 to 5.
inline constexpr int kFailedToLoadIcon = 6;
inline constexpr int kNoFamilyIcon = 8;

// The description of a loaded resource (full names joined by " & ").
QString GetFontFileDescription(FontServices &fonts, const QString &loadName);

// The family name of a TrueType or OpenType file, written by the platform
// into "~TEMP.FOT" and read back; the file is deleted afterwards. Empty when
// the platform refuses the file. Throws FontResourceReadError when the
// written file cannot be read.
QString GetFaceNameFromFot(Platform &platform, const QString &path);

// The face-name field of the first style enumerated under family; empty when
// none is.
QString EnumerateFirstFace(FontServices &fonts, const QString &family);

// The font-type code of one enumerated style: 4 PostScript-outline OpenType,
// 5 TrueType-outline OpenType, 2 raster, 1 device, 3 TrueType; none for
// another font type.
std::optional<int> FontTypeCode(const EnumeratedFace &style);
// The code of the first style under family that has one; 0 when none has.
int FontTypeIcon(FontServices &fonts, const QString &family);

// Loads a font file into the platform's font table for the life of the
// guard, so nothing stays loaded after an entry's paint, whatever happens.
class ScopedFontResource {
public:
    ScopedFontResource(FontServices &fonts, const QString &loadName);
    ~ScopedFontResource();
    ScopedFontResource(const ScopedFontResource &) = delete;
    ScopedFontResource &operator=(const ScopedFontResource &) = delete;
    bool loaded() const { return m_loaded; }

private:
    FontServices &m_fonts;
    QString m_loadName;
    bool m_loaded;
};

// One entry as it is resolved.
struct FontEntryLoad {
    QString path;     // the entry
    QString ext;      // its extension, upper-cased, with the dot (".TTF")
    QString loadName; // the path, or "<pfm>|<pfb>" for Type 1
    bool loaded = false;
};

struct EntryNames {
    QString description; // uncut
    QString face;        // the description cut to 31 characters, or a fallback
    QString alternative; // the cut description, or the name from "~TEMP.FOT"
    QString family;
};

// Before the label line: description, face, alternative and family, with
// the temporary resource file as fallback for TrueType and OpenType files.
// May throw FontResourceReadError.
EntryNames ResolveEntryNames(Platform &platform, const FontEntryLoad &entry);

struct SampleFace {
    QString face; // the face the sample font holds, to draw the sample with
    int iconIndex = 0;
};

// When the sample line is prepared: the face the sample font ends up with
// and the icon index. surfaceFace is the face the sample font holds before
// (the label's); an empty name never replaces it. names.face takes the
// alternative when it is empty. The resulting face is also written to
// lastSampleFace, which the character map command opens.
SampleFace ResolveSampleFace(Platform &platform, EntryNames &names, const FontEntryLoad &entry,
                             const QString &surfaceFace, QString &lastSampleFace);

} // namespace typoscope

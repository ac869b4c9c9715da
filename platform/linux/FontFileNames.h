#pragma once
// The names and kind of every face of a font file, read one way for every
// use (a loaded file's description, enumeration, the installed-font index and
// the system font key), so the names always agree.
// Threading: user-interface thread only (uses the shared FT_Library).

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct FT_FaceRec_;

namespace typoscope {

namespace freetype {
class Face;
class FontFile;
} // namespace freetype

enum class FontKind {
    TrueType, // sfnt with TrueType (glyf) outlines
    Cff,      // sfnt with PostScript (CFF) outlines
    Type1,    // PostScript Type 1 (and CID-keyed Type 1)
    Bitmap,   // bitmap-only faces (PCF, BDF, Windows FNT, bitmap sfnt)
};

// A hostile collection header may claim thousands of faces; real ones hold
// a few dozen at most.
inline constexpr long kMaxFacesPerFontFile = 256;
// A name record may hold 65,535 bytes; real names are a few dozen characters.
// Names are kept to this many UTF-16 units, so a collection's description
// stays below kMaxFacesPerFontFile * (kMaxFaceNameUnits + 3) characters.
inline constexpr qsizetype kMaxFaceNameUnits = 1024;

struct FontFaceFacts {
    int faceIndex = 0;
    QString fullName;          // name ID 4, English where the file has it
    QString family;            // name ID 1: the face name GDI uses
    QString typographicFamily; // name ID 16; empty when the file has none
    FontKind kind = FontKind::TrueType;
    bool hasDsig = false; // the file carries a DSIG table
    bool bold = false;
    bool italic = false;
};

// Every face of the file, in face order; faces FreeType cannot open are left
// out, so a file that is no font gives an empty list. Only regular files are
// read.
std::vector<FontFaceFacts> readFontFileFacts(const QString &path);

// A well-formed TrueType or OpenType file or collection is read from its
// table directory and its name, head and OS/2 tables alone: opening a face
// parses far more (a CJK face's character and metric tables) than the names
// need. Any other file is read by FreeType. The two readings give the same
// facts; both are here so that can be checked.
std::optional<std::vector<FontFaceFacts>> readSfntFacts(freetype::FontFile &file);
std::optional<std::vector<FontFaceFacts>> readSfntFacts(const QString &path);
std::vector<FontFaceFacts> readFontFileFactsByFreeType(const QString &path);

// Opens the faces of a font file in face order and hands each to take: face 0
// and, in a collection, the next ones up to kMaxFacesPerFontFile, leaving out
// faces FreeType refuses; with metrics, face 0 alone with them attached.
// False when face 0 cannot be opened or the metrics cannot be attached.
bool forEachFace(const std::shared_ptr<freetype::FontFile> &file, const std::shared_ptr<freetype::FontFile> &metrics,
                 const std::function<void(std::unique_ptr<freetype::Face>)> &take);

// The same facts for one face FreeType already holds open (a loaded file).
FontFaceFacts factsOfFace(FT_FaceRec_ *face);

// The best record of one name ID (Microsoft English first, then Unicode,
// then Macintosh English, then any language); empty when the face has none.
QString sfntNameString(FT_FaceRec_ *face, unsigned nameId);

// The faces' full names joined by " & " (the description of a collection).
QString joinedFullNames(const std::vector<FontFaceFacts> &faces);

// " (TrueType)", " (OpenType)", " (Type 1)" or " (Bitmap)".
QString fontKindSuffix(FontKind kind);

} // namespace typoscope

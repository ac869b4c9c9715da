#pragma once
// FreeType, HarfBuzz and fontconfig behind FontServices.
//
// Faces are named as GDI names them: a loaded file's faces by their full
// names (name ID 4) and families (ID 1 or 16), compared on their first 31
// characters without regard to case. Text resolves its face among the loaded
// files first, then the installed fonts, then fontconfig's best match for the
// name, so a sample always comes from the file being previewed. drawText
// returns the line height GDI would report: the font's Windows ascent plus
// descent (OS/2 usWinAscent + usWinDescent, else ascender - descender) at
// the em height, each rounded; for bitmap fonts, the chosen strike's.

#include "platform/FontServices.h"
#include "platform/linux/GlyphCache.h"

#include <QStringList>

#include <list>
#include <memory>

class QPointF;
class QRectF;

namespace typoscope {

class LoadedFontTable;
class InstalledFontIndex;
class LineBuffers;
struct CachedFace;
namespace freetype {
class Face;
}

class LinuxFontServices : public FontServices {
public:
    // glyphCacheBytes bounds the installed faces' rendered glyphs; 0 keeps none.
    explicit LinuxFontServices(const QString &fontsFolder, std::size_t glyphCacheBytes = GlyphCache::kDefaultBudget);
    ~LinuxFontServices() override;

    int addFontResource(const QString &loadName) override;
    bool removeFontResource(const QString &loadName) override;
    int loadedResourceCount() const override;
    QString fontResourceDescription(const QString &loadName) override;
    std::vector<EnumeratedFace> enumFontFamilies(const QString &name) override;
    bool createScalableFontResource(const QString &resourceFile, const QString &fontFile) override;
    int drawText(QPainter &painter, const QRect &rect, const TextFont &font, const QString &text,
                 QRect *inked = nullptr) override;
    void textOut(QPainter &painter, const QPoint &topLeft, const TextFont &font, const QString &text,
                 QRect *inked = nullptr) override;

    // The fonts this machine has installed, as fontconfig lists them: one row
    // per font file, in a stable order while nothing changes. Built once and
    // kept until rescanInstalledFonts(); never queried per paint.
    struct InstalledFontFile {
        QString path;       // clean absolute path
        QString fullNames;  // name ID 4 (English) of each face, joined by " & "
        QString kindSuffix; // " (TrueType)", " (OpenType)", " (Type 1)" or " (Bitmap)"
    };
    const std::vector<InstalledFontFile> &installedFontFiles();
    // After the program copied a file into the Fonts folder: fontconfig
    // re-reads its configuration (FcInitReinitialize) and the index is rebuilt;
    // the installed faces' rendered glyphs are forgotten.
    void rescanInstalledFonts();

private:
    struct ChosenFace;
    ChosenFace chooseFace(const TextFont &font);
    struct OpenInstalledFace;
    OpenInstalledFace *installedFace(const QString &path, int faceIndex);
    CachedFace cachedFace(const OpenInstalledFace &face);
    int draw(QPainter &painter, QPointF topLeft, const QRectF *clip, const TextFont &font, const QString &text,
             QRect *inked);

    QString m_fontsFolder;
    std::unique_ptr<LoadedFontTable> m_loaded;
    std::unique_ptr<InstalledFontIndex> m_installed;
    std::vector<InstalledFontFile> m_installedFiles;
    bool m_installedFilesBuilt = false;
    // Installed faces drawn lately (the interface's label fonts above all),
    // most recent first, and their rendered glyphs; cleared by a rescan.
    struct OpenInstalledFace {
        QString path;
        int faceIndex = 0;
        std::unique_ptr<freetype::Face> face;
        std::uint32_t glyphCacheId = 0;
    };
    std::list<OpenInstalledFace> m_openInstalled;
    GlyphCache m_glyphs;
    bool m_cachingGlyphs = true;
    std::unique_ptr<LineBuffers> m_lineBuffers; // shared by every line drawn
};

} // namespace typoscope

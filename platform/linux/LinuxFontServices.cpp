/*
 * Serves fonts from two sources: files the program loads itself and fonts installed on the
 * machine. Enumeration and face choice both compare names through InstalledFontIndex::nameKey and
 * search the loaded files before the installed index. They prefer a full-name match over family
 * matches ranked by style distance. Installed faces are opened on demand and kept in a short
 * most-recent-first list whose glyph cache ids let rendered glyphs be reused. Drawing resolves a
 * face, adds synthetic bold or slant where the face lacks it, and hands the line to renderTextLine
 * with shared buffers.
 */
#include "platform/linux/LinuxFontServices.h"

#include "platform/PathCodec.h"
#include "platform/linux/FontFileNames.h"
#include "platform/linux/FreeTypeSupport.h"
#include "platform/linux/InstalledFontIndex.h"
#include "platform/linux/LoadedFontTable.h"
#include "platform/linux/RegularFile.h"
#include "platform/linux/TextRenderer.h"

#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace typoscope {
namespace {

// Installed faces kept open between paints: the few interface faces the
// list draws its labels with, plus room for the samples of installed fonts.
constexpr size_t kOpenInstalledFaces = 8;

// CFF outlines are flagged as PostScript OpenType. TrueType outlines get the TrueType OpenType
// flag only when the face has a DSIG table; any other face gets no flag.
std::uint32_t enumerationFlags(const FontFaceFacts &facts)
{
    if (facts.kind == FontKind::Cff)
        return kPostScriptOpenTypeFlag;
    if (facts.kind == FontKind::TrueType && facts.hasDsig)
        return kTrueTypeOpenTypeFlag;
    return 0;
}

int enumerationFontType(const FontFaceFacts &facts)
{
    // CFF faces report the TrueType type here; a kind the switch does not name gives 0.
    switch (facts.kind) {
    case FontKind::TrueType:
    case FontKind::Cff:
        return kTrueTypeFontType;
    case FontKind::Type1:
        return kDeviceFontType;
    case FontKind::Bitmap:
        return kRasterFontType;
    }
    return 0;
}

EnumeratedFace enumerated(const FontFaceFacts &facts)
{
    // The family name is cut to its first kMaxFaceNameLength characters.
    return {facts.family.left(kMaxFaceNameLength), enumerationFontType(facts), enumerationFlags(facts)};
}

bool familyMatches(const FontFaceFacts &facts, const QString &key)
{
    // The key is tested against the family and, when present, the typographic family; matches()
    // adds the full name.
    return InstalledFontIndex::nameKey(facts.family) == key ||
           (!facts.typographicFamily.isEmpty() && InstalledFontIndex::nameKey(facts.typographicFamily) == key);
}

bool matches(const FontFaceFacts &facts, const QString &key)
{
    return familyMatches(facts, key) || InstalledFontIndex::nameKey(facts.fullName) == key;
}

// Lower is closer to the style asked for.
int styleDistance(const FontFaceFacts &facts, const TextFont &font)
{
    // A wrong weight costs 2 and a wrong slant 1. So for bold italic asked, a bold upright face
    // (1) beats an italic regular one (2); 0 is exact.
    return (facts.bold != font.bold ? 2 : 0) + (facts.italic != font.italic ? 1 : 0);
}

} // namespace

// A null face means nothing matched and nothing is drawn; style carries the synthetic bold and
// slant to apply.
struct LinuxFontServices::ChosenFace {
    freetype::Face *face = nullptr;
    LineStyle style;
    CachedFace cached; // installed faces only
};

// A zero glyph budget switches caching off through m_cachingGlyphs, which cachedFace consults.
LinuxFontServices::LinuxFontServices(const QString &fontsFolder, std::size_t glyphCacheBytes)
    : m_fontsFolder(fontsFolder), m_loaded(std::make_unique<LoadedFontTable>()),
      m_installed(std::make_unique<InstalledFontIndex>()), m_glyphs(glyphCacheBytes),
      m_cachingGlyphs(glyphCacheBytes > 0), m_lineBuffers(std::make_unique<LineBuffers>())
{}

LinuxFontServices::~LinuxFontServices() = default;

int LinuxFontServices::addFontResource(const QString &loadName)
{
    return m_loaded->add(loadName);
}

bool LinuxFontServices::removeFontResource(const QString &loadName)
{
    return m_loaded->remove(loadName);
}

int LinuxFontServices::loadedResourceCount() const
{
    return m_loaded->count();
}

QString LinuxFontServices::fontResourceDescription(const QString &loadName)
{
    const LoadedResource *resource = m_loaded->find(loadName);
    return resource ? resource->description : QString();
}

std::vector<EnumeratedFace> LinuxFontServices::enumFontFamilies(const QString &name)
{
    std::vector<EnumeratedFace> faces;
    // An empty key gives an empty list.
    const QString key = InstalledFontIndex::nameKey(name);
    if (key.isEmpty())
        return faces;
    // Loaded faces come first, in table order, matched on family, typographic family or full name.
    for (const auto &resource : m_loaded->resources()) {
        for (const LoadedFace &face : resource->faces) {
            if (matches(face.facts, key))
                faces.push_back(enumerated(face.facts));
        }
    }
    // The index is asked with the raw name, not the key.
    for (const InstalledFontIndex::FaceRef &ref : m_installed->facesNamed(name))
        faces.push_back(enumerated(m_installed->facts(ref)));
    return faces;
}

bool LinuxFontServices::createScalableFontResource(const QString &resourceFile, const QString &fontFile)
{
    auto face = freetype::Face::open(freetype::FontFile::open(fontFile), 0);
    // Only scalable SFNT fonts qualify; face 0 supplies the family.
    if (!face || !FT_IS_SFNT(face->get()) || !FT_IS_SCALABLE(face->get()))
        return false;
    const FontFaceFacts facts = factsOfFace(face->get());
    // The face is closed before any file is touched.
    face.reset();
    if (facts.family.isEmpty())
        return false;
    // The resource holds "FONTRES:", the family in UTF-8, and one terminating NUL byte.
    QByteArray bytes = QByteArrayLiteral("FONTRES:") + facts.family.toUtf8();
    bytes.append('\0');
    // Never through a link and never over an existing file: in a shared
    // folder another user could have planted either.
    const QByteArray path = encodePath(resourceFile);
    // O_EXCL fails on an existing path and O_NOFOLLOW on a final link; mode 0600 keeps the file to
    // its owner.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    // A failed close counts as a failed write too.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.constData()); // no half-written resource file stays
    return ok;
}

int LinuxFontServices::drawText(QPainter &painter, const QRect &rect, const TextFont &font, const QString &text,
                                QRect *inked)
{
    const QRectF clip(rect);
    return draw(painter, rect.topLeft(), &clip, font, text, inked);
}

void LinuxFontServices::textOut(QPainter &painter, const QPoint &topLeft, const TextFont &font, const QString &text,
                                QRect *inked)
{
    draw(painter, topLeft, nullptr, font, text, inked);
}

int LinuxFontServices::draw(QPainter &painter, QPointF topLeft, const QRectF *clip, const TextFont &font,
                            const QString &text, QRect *inked)
{
    // A zero or negative pixel height draws nothing and reports a height of 0, as does a name no
    // face matches.
    if (font.pixelHeight <= 0)
        return 0;
    const ChosenFace chosen = chooseFace(font);
    if (!chosen.face)
        return 0;
    // A hostile font may put its ascender below its descender; GDI's line
    // height is never negative.
    return std::max(0, renderTextLine(painter, *chosen.face, font, chosen.style, text, topLeft, clip, *m_lineBuffers,
                                      chosen.cached, inked));
}

LinuxFontServices::ChosenFace LinuxFontServices::chooseFace(const TextFont &font)
{
    auto styled = [&font](freetype::Face *face, CachedFace cached = {}) {
        ChosenFace chosen{face, {}, cached};
        const FT_Face ft = face->get();
        // Bold and slant are synthesized only when asked for and missing from the face's style
        // flags; a bold face asked for bold is drawn as is.
        chosen.style.emboldened = font.bold && !(ft->style_flags & FT_STYLE_FLAG_BOLD);
        chosen.style.slanted = font.italic && !(ft->style_flags & FT_STYLE_FLAG_ITALIC);
        return chosen;
    };
    const QString key = InstalledFontIndex::nameKey(font.face);
    // An empty key skips the name searches and goes straight to the index's best match.
    if (!key.isEmpty()) {
        // The loaded files first, so a sample is drawn from its own file even
        // when an installed font has the same name.
        for (const auto &resource : m_loaded->resources()) {
            for (const LoadedFace &face : resource->faces) {
                // First pass: any full-name match among the loaded faces wins outright.
                if (InstalledFontIndex::nameKey(face.facts.fullName) == key)
                    return styled(face.face.get());
            }
        }
        // Second pass: the family match with the lowest style distance wins. Only a strictly
        // smaller distance replaces best, so ties keep the earliest face.
        const LoadedFace *best = nullptr;
        for (const auto &resource : m_loaded->resources()) {
            for (const LoadedFace &face : resource->faces) {
                if (familyMatches(face.facts, key) &&
                    (!best || styleDistance(face.facts, font) < styleDistance(best->facts, font)))
                    best = &face;
            }
        }
        if (best)
            return styled(best->face.get());

        const InstalledFontIndex::FaceRef *installed = nullptr;
        // One pass over the installed faces: a full-name match ends the search at once, even after
        // a family match, while family matches are ranked as above.
        for (const InstalledFontIndex::FaceRef &ref : m_installed->facesNamed(font.face)) {
            const FontFaceFacts &facts = m_installed->facts(ref);
            if (InstalledFontIndex::nameKey(facts.fullName) == key) {
                installed = &ref;
                break;
            }
            if (familyMatches(facts, key) &&
                (!installed || styleDistance(facts, font) < styleDistance(m_installed->facts(*installed), font)))
                installed = &ref;
        }
        if (installed) {
            // file indexes the index's list of files.
            const auto &file = m_installed->files()[static_cast<size_t>(installed->file)];
            if (OpenInstalledFace *face = installedFace(file.path, m_installed->facts(*installed).faceIndex))
                return styled(face->face.get(), cachedFace(*face));
        }
    }
    // Reached when the key is empty, nothing matched, or the named face failed to open.
    if (const auto match = m_installed->bestMatch(font.face, font.bold, font.italic)) {
        if (OpenInstalledFace *face = installedFace(match->path, match->faceIndex))
            return styled(face->face.get(), cachedFace(*face));
    }
    return {};
}

LinuxFontServices::OpenInstalledFace *LinuxFontServices::installedFace(const QString &path, int faceIndex)
{
    // A linear search of at most kOpenInstalledFaces entries. A hit is spliced to the front
    // without copying, which keeps the list most recent first.
    for (auto it = m_openInstalled.begin(); it != m_openInstalled.end(); ++it) {
        if (it->faceIndex == faceIndex && it->path == path) {
            m_openInstalled.splice(m_openInstalled.begin(), m_openInstalled, it);
            return &m_openInstalled.front();
        }
    }
    const auto file = freetype::FontFile::open(path);
    auto face = freetype::Face::open(file, faceIndex);
    // A face that fails to open is not kept, so the next request tries again.
    if (!face)
        return nullptr;
    // Keyed by the contents the face reads, so a face reopened later finds
    // its glyphs again unless the file changed.
    const std::uint32_t id = m_glyphs.faceId(path, faceIndex, file->size(), file->modificationTime());
    m_openInstalled.push_front({path, faceIndex, std::move(face), id});
    // With the limit at 8, opening a ninth face closes the least recently drawn one at the back.
    if (m_openInstalled.size() > kOpenInstalledFaces)
        m_openInstalled.pop_back();
    return &m_openInstalled.front();
}

CachedFace LinuxFontServices::cachedFace(const OpenInstalledFace &face)
{
    // Without a glyph budget the face goes out with no cache and id 0.
    if (!m_cachingGlyphs)
        return {nullptr, 0, true};
    return {&m_glyphs, face.glyphCacheId, true};
}

const std::vector<LinuxFontServices::InstalledFontFile> &LinuxFontServices::installedFontFiles()
{
    // Copied from the index once, then reused until rescanInstalledFonts clears the flag.
    if (!m_installedFilesBuilt) {
        m_installedFiles.clear();
        for (const InstalledFontIndex::File &file : m_installed->files())
            m_installedFiles.push_back({file.path, file.fullNames, file.kindSuffix});
        m_installedFilesBuilt = true;
    }
    return m_installedFiles;
}

void LinuxFontServices::rescanInstalledFonts()
{
    // Open faces and rendered glyphs are dropped before the index is rebuilt. The file list is
    // then rebuilt at once rather than on its next request.
    m_openInstalled.clear();
    m_glyphs.clear();
    m_installed->rescan();
    m_installedFilesBuilt = false;
    installedFontFiles();
}

} // namespace typoscope

#include "platform/linux/InstalledFontIndex.h"

#include "platform/CaseFold.h"
#include "platform/FontServices.h"
#include "platform/PathCodec.h"

#include <QDir>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <sys/stat.h>

namespace typoscope {
namespace {

// Every font file fontconfig lists, once each, in a stable order.
std::vector<QByteArray> listedFontFiles()
{
    std::vector<QByteArray> paths;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *set = (pattern && objects) ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (set) {
        paths.reserve(static_cast<size_t>(set->nfont));
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
                paths.emplace_back(reinterpret_cast<const char *>(file));
        }
        FcFontSetDestroy(set);
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

} // namespace

QString InstalledFontIndex::nameKey(const QString &name)
{
    return caseFoldKey(QStringView(name).left(kMaxFaceNameLength));
}

const std::vector<InstalledFontIndex::File> &InstalledFontIndex::files()
{
    if (!m_built)
        build();
    return m_files;
}

const std::vector<InstalledFontIndex::FaceRef> &InstalledFontIndex::facesNamed(const QString &name)
{
    static const std::vector<FaceRef> none;
    if (!m_built)
        build();
    const auto it = m_byName.constFind(nameKey(name));
    return it == m_byName.constEnd() ? none : *it;
}

void InstalledFontIndex::rescan()
{
    FcInitReinitialize();
    m_matches.clear();
    build();
}

void InstalledFontIndex::build()
{
    m_built = true;
    m_files.clear();
    m_byName.clear();
    QHash<QString, CachedFacts> seen;
    for (const QByteArray &encoded : listedFontFiles()) {
        struct stat info;
        // Files that vanished since fontconfig's cache was written are left out.
        if (::stat(encoded.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const QString path = QDir::cleanPath(decodePath(encoded));
        const std::int64_t mtime = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
        CachedFacts cached;
        const auto previous = m_factsByPath.constFind(path);
        if (previous != m_factsByPath.constEnd() && previous->size == info.st_size && previous->mtime == mtime)
            cached = *previous;
        else
            cached = {info.st_size, mtime, readFontFileFacts(path)};
        seen.insert(path, cached);
        if (cached.faces.empty())
            continue;
        File file;
        file.path = path;
        file.faces = std::move(cached.faces);
        file.fullNames = joinedFullNames(file.faces);
        file.kindSuffix = fontKindSuffix(file.faces.front().kind);
        m_files.push_back(std::move(file));
    }
    m_factsByPath = std::move(seen);

    for (int f = 0; f < static_cast<int>(m_files.size()); ++f) {
        const File &file = m_files[static_cast<size_t>(f)];
        for (int i = 0; i < static_cast<int>(file.faces.size()); ++i) {
            const FontFaceFacts &facts = file.faces[static_cast<size_t>(i)];
            QString keys[3] = {nameKey(facts.family), nameKey(facts.typographicFamily), nameKey(facts.fullName)};
            for (int k = 0; k < 3; ++k) {
                if (keys[k].isEmpty() || std::find(keys, keys + k, keys[k]) != keys + k)
                    continue;
                m_byName[keys[k]].push_back({f, i});
            }
        }
    }
}

std::optional<InstalledFontIndex::MatchedFace> InstalledFontIndex::bestMatch(const QString &family, bool bold,
                                                                             bool italic)
{
    const QString key = family + QLatin1Char('\n') + QLatin1Char(bold ? 'b' : '-') + QLatin1Char(italic ? 'i' : '-');
    const auto known = m_matches.constFind(key);
    if (known != m_matches.constEnd())
        return *known;

    std::optional<MatchedFace> found;
    FcPattern *pattern = FcPatternCreate();
    if (pattern) {
        const QByteArray name = family.toUtf8();
        if (!name.isEmpty())
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8 *file = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                found = MatchedFace{decodePath(reinterpret_cast<const char *>(file)), index & 0xFFFF};
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    m_matches.insert(key, found);
    return found;
}

} // namespace typoscope

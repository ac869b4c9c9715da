#include "platform/linux/InstalledFontIndex.h"

#include "platform/CaseFold.h"
#include "platform/FontServices.h"
#include "platform/PathCodec.h"
#include "platform/linux/InstalledFontConfig.h"
#include "platform/linux/KeptCacheFile.h"

#include <QDataStream>
#include <QDir>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace typoscope {
namespace {

// Every font file fontconfig lists, once each, in a stable order. Read
// straight from the configuration's own font sets: a listing would copy
// every pattern first.
std::vector<QByteArray> listedFontFiles()
{
    std::vector<QByteArray> paths;
    FcConfig *config = installedFontConfig();
    for (const FcSetName which : {FcSetSystem, FcSetApplication}) {
        const FcFontSet *set = config ? FcConfigGetFonts(config, which) : nullptr;
        if (!set)
            continue;
        paths.reserve(paths.size() + static_cast<size_t>(set->nfont));
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
                paths.emplace_back(reinterpret_cast<const char *>(file));
        }
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

constexpr char kCacheMagic[] = "typoscope installed fonts 4";
// Bounds that no real system reaches; a file beyond them is not a cache of ours.
constexpr qint64 kMaxCacheBytes = qint64(256) << 20;
constexpr quint32 kMaxCachedFiles = 1000000;

// The path a listed file's bytes name, as the index and its users know it.
QString installedPath(const QByteArray &encoded)
{
    return QDir::cleanPath(decodePath(encoded));
}

constexpr char kMatchesMagic[] = "typoscope installed font matches 1";
constexpr qint64 kMaxMatchesBytes = qint64(16) << 20;

} // namespace

// Size and time of each file; each looked up within its folder, which the
// sorted paths keep together, so each folder's path is walked once.
// Touches nothing but the given files: any thread.
std::vector<InstalledFontIndex::FileState>
InstalledFontIndex::statFiles(const std::vector<std::pair<QByteArray, CachedFacts>> &files)
{
    std::vector<FileState> states(files.size());
    int folderFd = -1;
    QByteArrayView folder;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QByteArray &encoded = files[i].first;
        const qsizetype slash = encoded.lastIndexOf('/');
        const QByteArrayView within = QByteArrayView(encoded).first(std::max<qsizetype>(slash, 1));
        if (folderFd < 0 || within != folder) {
            if (folderFd >= 0)
                ::close(folderFd);
            folder = within;
            folderFd = ::open(within.toByteArray().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        struct stat info;
        const bool present = folderFd >= 0 ? ::fstatat(folderFd, encoded.constData() + slash + 1, &info, 0) == 0
                                           : ::stat(encoded.constData(), &info) == 0;
        if (present && S_ISREG(info.st_mode))
            states[i] = {true, info.st_size, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
    }
    if (folderFd >= 0)
        ::close(folderFd);
    return states;
}

QString InstalledFontIndex::diskCachePath()
{
    return keptCachePath("installed-fonts.cache");
}

InstalledFontIndex::DiskCache InstalledFontIndex::readDiskCache(const QString &path)
{
    DiskCache cache;
    cache.path = path;
    FontFolderStamp stamp;
    std::vector<std::pair<QByteArray, CachedFacts>> read;
    const bool whole = readKeptCache(path, kCacheMagic, kMaxCacheBytes, [&](QDataStream &in) {
        const auto corrupt = [&in] { in.setStatus(QDataStream::ReadCorruptData); };
        quint32 count = 0;
        in >> stamp >> count;
        if (in.status() != QDataStream::Ok || count > kMaxCachedFiles)
            return corrupt();
        read.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            QByteArray path;
            CachedFacts facts;
            qint64 size = 0, mtime = 0;
            quint32 faces = 0;
            in >> path >> size >> mtime >> faces;
            if (in.status() != QDataStream::Ok || faces > kMaxFacesPerFontFile)
                return corrupt();
            facts.size = size;
            facts.mtime = mtime;
            for (quint32 f = 0; f < faces; ++f) {
                FontFaceFacts face;
                qint32 index = 0;
                quint8 kind = 0;
                bool dsig = false, bold = false, italic = false;
                in >> index >> face.fullName >> face.family >> face.typographicFamily >> kind >> dsig >> bold >> italic;
                if (kind > static_cast<quint8>(FontKind::Bitmap))
                    return corrupt();
                face.faceIndex = index;
                face.kind = static_cast<FontKind>(kind);
                face.hasDsig = dsig;
                face.bold = bold;
                face.italic = italic;
                facts.faces.push_back(std::move(face));
            }
            if (in.status() != QDataStream::Ok)
                return;
            read.emplace_back(std::move(path), std::move(facts));
        }
    });
    // Only a whole, readable cache in strict path order is taken; anything
    // else is read afresh.
    const auto notBefore = [](const auto &a, const auto &b) { return !(a.first < b.first); };
    if (whole && std::adjacent_find(read.begin(), read.end(), notBefore) == read.end()) {
        cache.files = std::move(read);
        cache.stamp = stamp;
    }
    return cache;
}

// The disk cache read at start-up on a thread of its own, until the first build takes it.
std::future<InstalledFontIndex::DiskCache> &InstalledFontIndex::prefetchedDiskCache()
{
    static std::future<DiskCache> prefetched;
    return prefetched;
}

void InstalledFontIndex::prefetchDiskCache()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    prefetchedDiskCache() = std::async(std::launch::async, [path = diskCachePath()] {
        DiskCache cache = readDiskCache(path);
        cache.states = statFiles(cache.files);
        return cache;
    });
}

void InstalledFontIndex::loadDiskCache()
{
    m_diskCacheRead = true;
    std::future<DiskCache> &prefetched = prefetchedDiskCache();
    DiskCache cache = prefetched.valid() ? prefetched.get() : DiskCache{};
    // Only the start-up's first build takes the prefetch, and only of this very file.
    if (cache.path != diskCachePath()) {
        cache = readDiskCache(diskCachePath());
        cache.states.clear();
    }
    m_cachedFiles = std::move(cache.files);
    m_cachedStamp = std::move(cache.stamp);
    m_prefetchedStates = std::move(cache.states);
}

void InstalledFontIndex::saveDiskCache(const FontFolderStamp &stamp) const
{
    writeKeptCache(diskCachePath(), kCacheMagic, [&](QDataStream &out) {
        out << stamp << static_cast<quint32>(m_factsByPath.size());
        // In path order, so a start that takes the cache whole needs no sort.
        std::vector<QByteArray> paths;
        paths.reserve(static_cast<size_t>(m_factsByPath.size()));
        for (auto it = m_factsByPath.cbegin(); it != m_factsByPath.cend(); ++it)
            paths.push_back(it.key());
        std::sort(paths.begin(), paths.end());
        for (const QByteArray &path : paths) {
            const CachedFacts &facts = m_factsByPath[path];
            out << path << static_cast<qint64>(facts.size) << static_cast<qint64>(facts.mtime)
                << static_cast<quint32>(facts.faces.size());
            for (const FontFaceFacts &face : facts.faces) {
                out << static_cast<qint32>(face.faceIndex) << face.fullName << face.family << face.typographicFamily
                    << static_cast<quint8>(face.kind) << face.hasDsig << face.bold << face.italic;
            }
        }
    });
}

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

InstalledFontIndex::~InstalledFontIndex()
{
    if (m_matchesChanged)
        saveMatches();
}

void InstalledFontIndex::rescan()
{
    reloadInstalledFontConfig();
    m_matches.clear();
    m_matchesChanged = false;
    m_matchesRead = true;
    build(true);
}

void InstalledFontIndex::build(bool checkEveryFile)
{
    m_built = true;
    m_files.clear();
    m_byName.clear();
    if (!m_diskCacheRead)
        loadDiskCache();
    m_filesAsCached = false;
    if (!checkEveryFile && fontFolderStampHolds(m_cachedStamp)) {
        // Neither a font folder nor a configuration file changed since the
        // cache was written, which is how fontconfig itself decides that its
        // listing still holds: the files are the cached ones.
        checkCachedFiles();
    } else {
        // Taken before the listing: a change in between leaves a stamp that
        // no longer holds, so the next start checks every file again.
        checkListedFiles(installedFontsStamp());
    }
    indexNames();
}

void InstalledFontIndex::addFile(const QByteArray &encoded, const std::vector<FontFaceFacts> &faces)
{
    if (faces.empty())
        return;
    File file;
    file.path = installedPath(encoded);
    file.faces = faces;
    file.fullNames = joinedFullNames(file.faces);
    file.kindSuffix = fontKindSuffix(file.faces.front().kind);
    m_files.push_back(std::move(file));
}

void InstalledFontIndex::checkCachedFiles()
{
    // Each file is still checked by size and time: a font rewritten in place
    // changes neither its folder nor fontconfig's listing.
    const std::size_t count = m_cachedFiles.size();
    // Looked at by the start-up's prefetch, or here.
    std::vector<FileState> states = std::move(m_prefetchedStates);
    m_prefetchedStates.clear();
    if (states.size() != count)
        states = statFiles(m_cachedFiles);
    bool changed = false;
    m_files.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto &[encoded, facts] = m_cachedFiles[i];
        const FileState &state = states[i];
        if (!state.regular) {
            facts.size = -1; // gone: left out below
            changed = true;
            continue;
        }
        if (facts.size != state.size || facts.mtime != state.mtime) {
            facts = {state.size, state.mtime, readFontFileFacts(installedPath(encoded)), 0};
            changed = true;
        }
        addFile(encoded, facts.faces);
    }
    m_filesAsCached = !changed;
    if (!changed)
        return;
    for (auto &[encoded, facts] : m_cachedFiles) {
        if (facts.size >= 0)
            m_factsByPath.insert(encoded, std::move(facts));
    }
    m_cachedFiles.clear();
    saveDiskCache(m_cachedStamp);
}

void InstalledFontIndex::checkListedFiles(const FontFolderStamp &stamp)
{
    bool changed = stamp.stamp != m_cachedStamp.stamp;
    // Looked up by path from here on.
    for (auto &[encoded, facts] : m_cachedFiles)
        m_factsByPath.insert(encoded, std::move(facts));
    m_cachedFiles.clear();
    const std::uint64_t generation = ++m_generation;
    for (const QByteArray &encoded : listedFontFiles()) {
        struct stat info;
        // Files that vanished since fontconfig's cache was written are left out.
        if (::stat(encoded.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const std::int64_t mtime = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
        auto known = m_factsByPath.find(encoded);
        if (known == m_factsByPath.end() || known->size != info.st_size || known->mtime != mtime) {
            known = m_factsByPath.insert(encoded, {info.st_size, mtime, readFontFileFacts(installedPath(encoded)), 0});
            changed = true;
        }
        known->seen = generation;
        addFile(encoded, known->faces);
    }
    // Files gone since the last run leave the cache too, which keeps it bounded.
    if (m_factsByPath.removeIf([generation](const auto &entry) { return entry.value().seen != generation; }) > 0)
        changed = true;
    m_cachedStamp = stamp;
    if (changed)
        saveDiskCache(stamp);
}

void InstalledFontIndex::indexNames()
{
    m_byName.reserve(static_cast<qsizetype>(m_files.size()) * 2);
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
    if (!m_built)
        build();
    if (!m_matchesRead)
        loadMatches();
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
        FcConfig *config = installedFontConfig();
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern *match = config ? FcFontMatch(config, pattern, &result) : nullptr) {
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
    m_matchesChanged = true;
    return found;
}

QString InstalledFontIndex::matchesCachePath()
{
    return keptCachePath("installed-font-matches.cache");
}

void InstalledFontIndex::loadMatches()
{
    m_matchesRead = true;
    // Valid while the font folders, the configuration and every file are as
    // when the matches were made: the same fonts under the same rules.
    if (!m_filesAsCached)
        return;
    QHash<QString, std::optional<MatchedFace>> read;
    const bool whole = readKeptCache(matchesCachePath(), kMatchesMagic, kMaxMatchesBytes, [&](QDataStream &in) {
        QByteArray stamp;
        quint32 count = 0;
        in >> stamp >> count;
        if (in.status() != QDataStream::Ok || stamp != m_cachedStamp.stamp || count > kMaxCachedFiles)
            return in.setStatus(QDataStream::ReadCorruptData);
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            QString key, path;
            bool found = false;
            qint32 face = 0;
            in >> key >> found >> path >> face;
            read.insert(key, found ? std::optional<MatchedFace>(MatchedFace{path, face}) : std::nullopt);
        }
    });
    if (whole)
        m_matches = std::move(read);
}

void InstalledFontIndex::saveMatches() const
{
    if (m_cachedStamp.isEmpty())
        return;
    writeKeptCache(matchesCachePath(), kMatchesMagic, [this](QDataStream &out) {
        out << m_cachedStamp.stamp << static_cast<quint32>(m_matches.size());
        for (auto it = m_matches.cbegin(); it != m_matches.cend(); ++it)
            out << it.key() << it->has_value() << (*it ? (*it)->path : QString()) << qint32(*it ? (*it)->faceIndex : 0);
    });
}

} // namespace typoscope

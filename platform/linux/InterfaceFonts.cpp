#include "platform/InterfaceFonts.h"

#include "platform/linux/InstalledFontConfig.h"
#include "platform/linux/InstalledFontIndex.h"
#include "platform/linux/KeptCacheFile.h"

#include <QDataStream>
#include <QHash>
#include <QSet>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <optional>

namespace typoscope {
namespace {

constexpr char kCacheName[] = "interface-fonts.cache";
constexpr char kCacheMagic[] = "typoscope interface fonts 2";
constexpr qint64 kMaxCacheBytes = qint64(16) << 20;

// Families by the names asked for, resolved against every installed font.
QHash<QString, QString> &resolvedFamilies()
{
    static QHash<QString, QString> resolved;
    return resolved;
}

QString matchedFamily(FcConfig *config, const QString &name)
{
    QString family = name;
    FcPattern *pattern = config ? FcPatternCreate() : nullptr;
    if (!pattern)
        return family;
    const QByteArray utf8 = name.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(utf8.constData()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern *match = FcFontMatch(config, pattern, &result)) {
        FcChar8 *matched = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch && matched)
            family = QString::fromUtf8(reinterpret_cast<const char *>(matched));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return family;
}

void addFiles(const FcFontSet *set, QSet<QByteArray> &files)
{
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
            files.insert(QByteArray(reinterpret_cast<const char *>(file)));
    }
}

// Every style of the family: bold and italic interface text is drawn from
// the real faces, not slanted or emboldened ones.
void addFamilyFiles(FcConfig *config, const QString &family, QSet<QByteArray> &files)
{
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    if (pattern && objects) {
        const QByteArray utf8 = family.toUtf8();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(utf8.constData()));
        if (FcFontSet *set = FcFontList(config, pattern, objects)) {
            addFiles(set, files);
            FcFontSetDestroy(set);
        }
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
}

// The fonts the toolkit falls back on for a character the interface family
// lacks: for each generic family, the sorted fonts that each add characters
// none before them covers, so every character any installed font covers
// still finds a font (a folder named in Chinese or Arabic, an emoji).
void addFallbackFiles(FcConfig *config, QSet<QByteArray> &files)
{
    for (const char *generic : {"sans-serif", "serif", "monospace"}) {
        FcPattern *pattern = FcPatternCreate();
        if (!pattern)
            continue;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(generic));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcFontSet *set = FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
            addFiles(set, files);
            FcFontSetDestroy(set);
        }
        FcPatternDestroy(pattern);
    }
}

struct InterfaceFontCache {
    FontFolderStamp stamp;
    QHash<QString, QString> families;
    QList<QByteArray> files;
};

std::optional<InterfaceFontCache> readCache()
{
    InterfaceFontCache cache;
    const bool whole = readKeptCache(keptCachePath(kCacheName), kCacheMagic, kMaxCacheBytes, [&cache](QDataStream &in) {
        in >> cache.stamp >> cache.families;
        readByteArrayList(in, cache.files);
    });
    return whole ? std::optional(std::move(cache)) : std::nullopt;
}

void writeCache(const InterfaceFontCache &cache)
{
    writeKeptCache(keptCachePath(kCacheName), kCacheMagic,
                   [&cache](QDataStream &out) { out << cache.stamp << cache.families << cache.files; });
}

InterfaceFontCache resolveInterfaceFonts(FcConfig *config, const FontFolderStamp &stamp, const QStringList &names)
{
    InterfaceFontCache cache;
    cache.stamp = stamp;
    QSet<QByteArray> files;
    for (const QString &name : names) {
        const QString family = matchedFamily(config, name);
        cache.families.insert(name, family);
        addFamilyFiles(config, family, files);
    }
    addFallbackFiles(config, files);
    cache.files = files.values();
    std::sort(cache.files.begin(), cache.files.end());
    return cache;
}

QByteArray xmlEscaped(const QByteArray &text)
{
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

// The system's configuration files, so hinting, antialiasing, aliases and
// substitutions are those of every other program, with only the given files
// accepted among the fonts. fontconfig walks a folder only when it accepts
// its name, so the folders that lead to the files are accepted too.
FcConfig *configurationOf(const QList<QByteArray> &files)
{
    QSet<QByteArray> accepted;
    for (const QByteArray &file : files) {
        // A name that is not UTF-8 cannot be written into the rules.
        if (QString::fromUtf8(file).toUtf8() != file || !file.startsWith('/'))
            continue;
        accepted.insert(file);
        for (qsizetype slash = file.lastIndexOf('/'); slash > 0; slash = file.lastIndexOf('/', slash - 1))
            accepted.insert(file.left(slash));
    }
    if (accepted.isEmpty())
        return nullptr;
    QByteArray rules = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                       "<fontconfig><selectfont><acceptfont>";
    for (const QByteArray &path : accepted)
        rules += "<glob>" + xmlEscaped(path) + "</glob>";
    rules += "</acceptfont><rejectfont><glob>*</glob></rejectfont></selectfont></fontconfig>\n";
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return nullptr;
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(rules.constData()), FcFalse)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

// The narrowed configuration made current, with its fonts read; false (and
// destroyed) when it cannot be. Without it the toolkit reads every installed
// font, which is slower but draws the same.
bool makeCurrent(FcConfig *narrowed)
{
    if (!FcConfigBuildFonts(narrowed) || !FcConfigSetCurrent(narrowed)) {
        FcConfigDestroy(narrowed);
        return false;
    }
    // The current configuration keeps its own reference; ours lasts the process.
    return true;
}

void takeFamilies(const InterfaceFontCache &cache)
{
    for (auto it = cache.families.cbegin(); it != cache.families.cend(); ++it)
        resolvedFamilies().insert(it.key(), it.value());
}

} // namespace

void useInterfaceFontConfiguration(const QStringList &names)
{
    // The installed fonts' own cache is read meanwhile, for the start's first listing.
    InstalledFontIndex::prefetchDiskCache();
    // Taken again only when fonts or rules changed: that reads every installed font.
    std::optional<InterfaceFontCache> cache = readCache();
    if (cache && !std::all_of(names.begin(), names.end(),
                              [&cache](const QString &name) { return cache->families.contains(name); }))
        cache.reset();
    if (cache) {
        // The narrowed configuration parses the same files as the full one,
        // so it tells whether the stamp holds without a second parse.
        if (FcConfig *narrowed = configurationOf(cache->files)) {
            if (fontFolderStampHolds(cache->stamp, narrowed)) {
                takeFamilies(*cache);
                if (makeCurrent(narrowed))
                    shareInstalledFontRules(narrowed);
                return;
            }
            FcConfigDestroy(narrowed);
        }
    }
    // The stamp before the fonts: a change in between is seen at the next start.
    const FontFolderStamp stamp = installedFontsStamp();
    FcConfig *installed = installedFontConfig();
    if (!installed)
        return;
    cache = resolveInterfaceFonts(installed, stamp, names);
    writeCache(*cache);
    takeFamilies(*cache);
    if (FcConfig *narrowed = configurationOf(cache->files))
        makeCurrent(narrowed);
}

QString substituteFamily(const QString &name)
{
    QHash<QString, QString> &resolved = resolvedFamilies();
    const auto known = resolved.constFind(name);
    if (known != resolved.constEnd())
        return *known;
    const QString family = matchedFamily(installedFontConfig(), name);
    resolved.insert(name, family);
    return family;
}

QFont interfaceFont(const QString &name, int points)
{
    QFont font(substituteFamily(name));
    if (points > 0)
        font.setPointSize(points);
    return font;
}

} // namespace typoscope

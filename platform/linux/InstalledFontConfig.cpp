/*
 * Keeps a process-wide fontconfig configuration apart from the current one, in file-scope state:
 * the configuration, whether its fonts were built, when it was last checked, and rules shared from
 * elsewhere. installedFontRules loads the rules alone. installedFontConfig builds the fonts once,
 * then at fontconfig's rescan interval reloads whenever the configuration is out of date. A stamp
 * serializes each configuration file, configuration folder and font folder with its modification
 * time and size, so comparing two stamps tells whether the fonts could have changed.
 */
#include "platform/linux/InstalledFontConfig.h"
#include "platform/linux/KeptCacheFile.h"

#include <QDataStream>
#include <QIODevice>

#include <ctime>
#include <sys/stat.h>

namespace typoscope {
namespace {

FcConfig *g_config = nullptr;
FcConfig *g_sharedRules = nullptr;
bool g_fontsRead = false;
std::time_t g_checked = 0;

void appendStamp(QDataStream &out, const char *path)
{
    struct stat info;
    // The path comes first, then the time and size, or -1 when the path is missing, so equal
    // states give equal bytes.
    out << QByteArray(path);
    // A folder that is missing today may appear tomorrow: it counts too.
    if (::stat(path, &info) == 0)
        out << qint64(info.st_mtim.tv_sec) << qint64(info.st_mtim.tv_nsec) << qint64(info.st_size);
    else
        out << qint64(-1);
}

void appendStamps(QDataStream &out, FcStrList *list)
{
    if (!list)
        return;
    while (const FcChar8 *path = FcStrListNext(list))
        appendStamp(out, reinterpret_cast<const char *>(path));
    // Frees the list fontconfig handed over.
    FcStrListDone(list);
}

QByteArray stampOf(FcConfig *rules, const QList<QByteArray> &folders)
{
    QByteArray stamp;
    if (!rules)
        return stamp;
    QDataStream out(&stamp, QIODevice::WriteOnly);
    appendStamps(out, FcConfigGetConfigFiles(rules));
    // Section markers keep a path that moves from one list to another from giving the same bytes.
    out << QByteArray("dirs");
    appendStamps(out, FcConfigGetConfigDirs(rules));
    out << QByteArray("fonts");
    for (const QByteArray &folder : folders)
        appendStamp(out, folder.constData());
    return stamp;
}

} // namespace

FcConfig *installedFontRules()
{
    if (!g_config) {
        g_config = FcInitLoadConfig();
        // A fresh configuration has no fonts read yet, so the next installedFontConfig builds
        // them.
        g_fontsRead = false;
        g_checked = std::time(nullptr);
    }
    return g_config;
}

FcConfig *installedFontConfig()
{
    FcConfig *config = installedFontRules();
    if (!config)
        return nullptr;
    if (!g_fontsRead) {
        // The first call builds the fonts and skips the time check, since the configuration was
        // only just loaded.
        g_fontsRead = true;
        FcConfigBuildFonts(config);
        return config;
    }
    const int interval = FcConfigGetRescanInterval(config);
    const std::time_t now = std::time(nullptr);
    // With a 30-second interval, a call 31 s after the last check asks fontconfig; an interval of
    // 0 or less never checks.
    if (interval > 0 && now - g_checked >= interval) {
        g_checked = now;
        if (!FcConfigUptoDate(config))
            reloadInstalledFontConfig();
    }
    return g_config;
}

void reloadInstalledFontConfig()
{
    FcConfig *fresh = FcInitLoadConfigAndFonts();
    // If loading fails, the old configuration stays in use.
    if (!fresh)
        return;
    if (g_config)
        FcConfigDestroy(g_config);
    g_config = fresh;
    g_fontsRead = true;
    g_checked = std::time(nullptr);
}

FontFolderStamp installedFontsStamp()
{
    FontFolderStamp result;
    FcConfig *config = installedFontConfig();
    if (!config)
        return result;
    if (FcStrList *list = FcConfigGetFontDirs(config)) {
        while (const FcChar8 *path = FcStrListNext(list))
            result.folders.append(QByteArray(reinterpret_cast<const char *>(path)));
        FcStrListDone(list);
    }
    result.stamp = stampOf(config, result.folders);
    return result;
}

bool fontFolderStampHolds(const FontFolderStamp &stamp, FcConfig *rules)
{
    // With no rules given, the installed configuration is used if it is loaded, else the shared
    // rules, else a fresh load of the rules alone, so the check reads no font.
    if (!rules)
        rules = g_config ? g_config : g_sharedRules ? g_sharedRules : installedFontRules();
    // An empty stamp never holds.
    return !stamp.isEmpty() && stampOf(rules, stamp.folders) == stamp.stamp;
}

void shareInstalledFontRules(FcConfig *rules)
{
    g_sharedRules = rules;
}

QDataStream &operator<<(QDataStream &out, const FontFolderStamp &stamp)
{
    return out << stamp.folders << stamp.stamp;
}

QDataStream &operator>>(QDataStream &in, FontFolderStamp &stamp)
{
    return readByteArrayList(in, stamp.folders) >> stamp.stamp;
}

} // namespace typoscope

#include "platform/linux/InstalledFontConfig.h"

#include <QDataStream>
#include <QIODevice>

#include <ctime>
#include <sys/stat.h>

namespace typoscope {
namespace {

FcConfig *g_config = nullptr;
std::time_t g_checked = 0;

void appendStamps(QDataStream &out, FcStrList *list)
{
    if (!list)
        return;
    while (const FcChar8 *path = FcStrListNext(list)) {
        struct stat info;
        const char *name = reinterpret_cast<const char *>(path);
        out << QByteArray(name);
        // A folder that is missing today may appear tomorrow: it counts too.
        if (::stat(name, &info) == 0)
            out << qint64(info.st_mtim.tv_sec) << qint64(info.st_mtim.tv_nsec) << qint64(info.st_size);
        else
            out << qint64(-1);
    }
    FcStrListDone(list);
}

} // namespace

FcConfig *installedFontConfig()
{
    if (!g_config) {
        g_config = FcInitLoadConfigAndFonts();
        g_checked = std::time(nullptr);
        return g_config;
    }
    const int interval = FcConfigGetRescanInterval(g_config);
    const std::time_t now = std::time(nullptr);
    if (interval > 0 && now - g_checked >= interval) {
        g_checked = now;
        if (!FcConfigUptoDate(g_config))
            reloadInstalledFontConfig();
    }
    return g_config;
}

void reloadInstalledFontConfig()
{
    FcConfig *fresh = FcInitLoadConfigAndFonts();
    if (!fresh)
        return;
    if (g_config)
        FcConfigDestroy(g_config);
    g_config = fresh;
    g_checked = std::time(nullptr);
}

QByteArray installedFontsStamp(FcConfig *config)
{
    QByteArray stamp;
    if (!config)
        return stamp;
    QDataStream out(&stamp, QIODevice::WriteOnly);
    appendStamps(out, FcConfigGetConfigFiles(config));
    out << QByteArray("dirs");
    appendStamps(out, FcConfigGetConfigDirs(config));
    out << QByteArray("fonts");
    appendStamps(out, FcConfigGetFontDirs(config));
    return stamp;
}

} // namespace typoscope

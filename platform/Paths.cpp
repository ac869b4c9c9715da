/*
 * Joins folder and name with a single slash; an empty folder yields an empty path.
 */
#include "platform/Paths.h"

namespace typoscope {

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return {};
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace typoscope

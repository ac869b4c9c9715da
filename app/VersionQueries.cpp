/*
 * Thin wrappers that ask the platform layer for the program file's version and the process's
 * elevation.
 */
#include "app/VersionQueries.h"

#include "platform/Platform.h"

namespace typoscope {

QString GetVersionText(Platform &platform)
{
    const FileVersion version = platform.programFileVersion();
    // E.g. major 3, minor 1, release 4 gives "3.1.4".
    return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.release);
}

bool IsProcessElevated(Platform &platform)
{
    return platform.isProcessElevated();
}

} // namespace typoscope

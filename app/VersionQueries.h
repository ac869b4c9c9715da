#pragma once
// Two queries of the running program: its version text for the splash and
// about box, and whether it runs elevated (the guard of the commands that
// change system-wide font state). Threading: user-interface thread only.

#include <QString>

namespace typoscope {

class Platform;

// "major.minor.release" of the program file's version; the build number is
// not shown.
QString GetVersionText(Platform &platform);

// True when the process runs elevated, and whenever the platform cannot
// tell.
bool IsProcessElevated(Platform &platform);

} // namespace typoscope

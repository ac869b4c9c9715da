#pragma once
// The fonts of the interface are asked for by the names the program was
// designed with (Arial, Tahoma, Times New Roman, MS Sans Serif). A machine
// without them would make the toolkit walk every installed family for each
// such request; instead each name is resolved once to the family the system's
// font configuration substitutes for it, and that family is asked for.
// Threading: user-interface thread only.

#include <QFont>
#include <QString>

namespace typoscope {

// The installed family the system substitutes for name (name itself when it
// is installed); name when the configuration offers nothing. Remembered per
// name for the life of the process.
QString substituteFamily(const QString &name);

// A font of the substituted family at a point size (none when points <= 0).
QFont interfaceFont(const QString &name, int points = 0);

} // namespace typoscope

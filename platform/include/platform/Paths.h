#pragma once
// Paths as the program hands them around: absolute, "/" between the parts,
// and the root "/" the only folder that ends in a separator.
// Threading: pure, any thread.

#include <QString>

namespace typoscope {

// name placed in folder with one separator between them, also in the root.
// Empty when folder is empty: a folder that could not be had never turns
// into a path under the root.
QString joinPath(const QString &folder, const QString &name);

} // namespace typoscope

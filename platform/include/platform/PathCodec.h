#pragma once
// The one conversion between a file name's bytes and the QString the program
// carries. File names on Linux are bytes and need not be UTF-8; a decoding
// that replaced invalid bytes would encode back to another file's name. Valid
// UTF-8 decodes as usual; each byte b that is not part of valid UTF-8 becomes
// the lone low surrogate U+DC00 + b, which valid text never holds, and
// encoding turns it back into b. So encodePath(decodePath(x)) == x for every
// x. A lone surrogate shows as a replacement mark wherever the name is drawn.
// Threading: pure, any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace typoscope {

QString decodePath(QByteArrayView bytes);
QByteArray encodePath(QStringView path);

} // namespace typoscope

#pragma once
// Files the font layer keeps between runs under $XDG_CACHE_HOME/typoscope, so
// a start need not read every installed font. Each begins with its own magic;
// a file that does not, or is damaged, is simply not taken: it is only ever a
// cache. Written whole under a temporary name and renamed over the old one.
// Threading: any thread, one file at a time.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QDataStream;

namespace typoscope {

// The path of a kept file of that name.
QString keptCachePath(const char *fileName);

// Reads a file of at most maxBytes that begins with magic; read takes the
// rest. True when read ran and left the stream whole at its end.
bool readKeptCache(const QString &path, const char *magic, qint64 maxBytes,
                   const std::function<void(QDataStream &)> &read);

// Writes magic, then what write puts; the file is replaced only when all of
// it was written.
void writeKeptCache(const QString &path, const char *magic, const std::function<void(QDataStream &)> &write);

// A list of byte arrays as QDataStream writes it. The toolkit's own reader
// reserves room for whatever count the stream claims, so a damaged cache
// file could ask for gigabytes; here a count the bytes left cannot hold
// (each item takes at least four) marks the stream corrupt.
QDataStream &readByteArrayList(QDataStream &in, QList<QByteArray> &list);

} // namespace typoscope

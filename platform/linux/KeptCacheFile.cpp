/*
 * Keeps small cache files under the user's cache folder: keptCachePath names one, writeKeptCache
 * writes a magic string then the caller's fields and replaces the file only when the stream
 * succeeded, and readKeptCache accepts a file only within a size limit, with matching magic, and
 * read exactly to its end.
 */
#include "platform/linux/KeptCacheFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace typoscope {
namespace {

constexpr QDataStream::Version kVersion = QDataStream::Qt_6_0;

} // namespace

QString keptCachePath(const char *fileName)
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored in favour of ~/.cache.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/typoscope/") + QString::fromLatin1(fileName);
}

bool readKeptCache(const QString &path, const char *magic, qint64 maxBytes,
                   const std::function<void(QDataStream &)> &read)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return false;
    // Read whole: a stream over the file would ask the device for every field.
    QDataStream in(file.readAll());
    in.setVersion(kVersion);
    QByteArray found;
    in >> found;
    if (in.status() != QDataStream::Ok || found != magic)
        return false;
    read(in);
    // Trailing unread bytes make the read fail, as if the file were not whole.
    return in.status() == QDataStream::Ok && in.atEnd();
}

void writeKeptCache(const QString &path, const char *magic, const std::function<void(QDataStream &)> &write)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QDataStream out(&file);
    out.setVersion(kVersion);
    out << QByteArray(magic);
    write(out);
    // QSaveFile replaces the old file only on commit, so a failed stream leaves it untouched.
    if (out.status() == QDataStream::Ok)
        file.commit();
}

QDataStream &readByteArrayList(QDataStream &in, QList<QByteArray> &list)
{
    list.clear();
    quint32 count = 0;
    in >> count;
    const QIODevice *device = in.device();
    // Each item takes at least four bytes (its length), so 100 bytes left allow at most 25; a
    // larger count is corrupt and never reaches reserve.
    if (in.status() != QDataStream::Ok || !device || qint64(count) > device->bytesAvailable() / 4) {
        if (in.status() == QDataStream::Ok)
            in.setStatus(QDataStream::ReadCorruptData);
        return in;
    }
    list.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray item;
        in >> item;
        list.append(std::move(item));
    }
    return in;
}

} // namespace typoscope

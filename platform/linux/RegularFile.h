#pragma once
// The one way the platform opens a file to read it: read-only, close-on-exec,
// never as the controlling terminal, and without waiting for a FIFO's writer;
// kept only when fstat says it is a regular file, so a FIFO, device or socket
// named like a font never blocks. Threading: any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/stat.h>

namespace typoscope {

// The open descriptor (the caller closes it) with its status filled in; -1
// on failure with the system's code in error (EISDIR for a folder, EINVAL
// for anything else that is not a regular file).
int openRegularFileDescriptor(const QString &path, struct stat &info, int &error);

// Whether path names a regular file, following links; nothing is opened.
bool isRegularFile(const QString &path);

// Writes every byte, going on after interruptions; false on any failure
// (errno tells why).
bool writeAll(int fd, QByteArrayView bytes);
// Reads what is left of an open file to its end, going on after interruptions.
QByteArray readAll(int fd);

} // namespace typoscope

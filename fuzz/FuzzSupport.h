#pragma once
// What the fuzz targets share: the offscreen Qt application the drawing path
// needs, a private folder for the files they write, and a check that stops
// the run with a crash libFuzzer keeps.

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace typoscope::fuzz {

// Names the failed check's line before the crash libFuzzer records.
inline void requireAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed at line %d\n", line);
        std::abort();
    }
}
#define require(condition) ::typoscope::fuzz::requireAt((condition), __LINE__)

inline void startApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "typoscope_fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

// Created once per process, removed at exit.
inline const QString &privateFolder()
{
    static QTemporaryDir folder;
    require(folder.isValid());
    static const QString path = folder.path();
    return path;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(bytes) == bytes.size());
}

} // namespace typoscope::fuzz

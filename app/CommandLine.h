#pragma once
// The command line `typoscope [FOLDER | FONTFILE...]`: what the user asked for,
// as values the start-up acts on. Nothing here needs a window or the system;
// the file system is asked through a probe. Threading: any.

#include <QString>
#include <QStringList>

#include <functional>

namespace typoscope {

// What the arguments say before any path is looked at.
struct CommandLine {
    enum class Action { Start, PrintAndExit, FailAndExit };
    Action action = Action::Start;
    QString output;    // for standard output (help, version)
    QString error;     // for standard error (an unknown option)
    QStringList paths; // the positional arguments, in order
};

// What the start-up opens: a folder in place of the stored start folder, and
// entries of that folder to select (the first holds the caret).
struct StartRequest {
    QString folder; // empty: the usual start
    QStringList files;
    QStringList messages; // one line each for standard error
};

enum class PathKind { Missing, Folder, File };
using PathProbe = std::function<PathKind(const QString &path)>;

// The arguments as the program sees them. File names are bytes on Linux: this
// is the one place where they become strings.
QStringList decodeArguments(int argc, const char *const *argv);

QString commandLineHelpText();
CommandLine parseCommandLine(const QStringList &arguments, const QString &version);

// Relative paths are taken from workingFolder; every path comes back clean and
// absolute. A Type 1 outline (.pfb) stands for the metrics file (.pfm) beside
// it, the entry the samples list shows.
StartRequest resolveStartPaths(const QStringList &paths, const QString &workingFolder, const PathProbe &probe);

} // namespace typoscope

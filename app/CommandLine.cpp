/*
 * Turns the raw arguments into a CommandLine value, then turns its paths into a StartRequest.
 * decodeArguments converts each argv entry through decodePath. parseCommandLine chooses between
 * printing help or the version, failing with an error text, or starting with the positional paths.
 * resolveStartPaths classifies each path through the caller's probe, keeps one folder and the font
 * entries inside it, and collects one message for every argument it rejects.
 */
#include "app/CommandLine.h"

#include "platform/PathCodec.h"
#include "sources/FolderScan.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

namespace typoscope {
namespace {

// Starts every message and error text, so standard error shows which program wrote the line.
const QString kPrefix = QStringLiteral("typoscope: ");

QString quoted(const QString &argument)
{
    return QLatin1Char('"') + argument + QLatin1Char('"');
}

// Expects a cleaned absolute path. It returns the text before the last slash, or the root when the
// only slash is the first character ("/a.ttf" → "/") or there is no slash at all.
QString folderOf(const QString &cleanPath)
{
    const qsizetype slash = cleanPath.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : cleanPath.left(slash);
}

// The samples list's entry for a font file: the file itself, or for a Type 1
// outline the metrics file beside it; empty when the list would not show it.
QString fontEntryFor(const QString &path, const PathProbe &probe)
{
    // Only the name after the last slash is tested; with no slash, mid(0) takes the whole path.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (isAcceptedFontFileName(path.mid(slash + 1)))
        return path;
    if (upperExtension(path) != QLatin1String(".PFB"))
        return {};
    // A .pfb path loses its last four characters ("/f/Font.pfb" → "/f/Font"). The lowercase .pfm
    // is tried before the uppercase one, and the first that the probe reports as a file becomes
    // the entry.
    const QString base = path.left(path.size() - 4);
    for (const QString &metrics : {base + QStringLiteral(".pfm"), base + QStringLiteral(".PFM")})
        if (probe(metrics) == PathKind::File)
            return metrics;
    return {};
}

} // namespace

QStringList decodeArguments(int argc, const char *const *argv)
{
    QStringList arguments;
    // argv[0] is decoded too, because QCommandLineParser takes the first element as the program
    // name.
    for (int i = 0; i < argc; ++i)
        arguments << decodePath(argv[i]);
    return arguments;
}

QString commandLineHelpText()
{
    return QStringLiteral("Usage: typoscope [options] [FOLDER | FONTFILE...]\n"
                          "Typoscope: a font previewer and font manager.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     Show this help and exit.\n"
                          "  -v, --version  Show the version and exit.\n"
                          "\n"
                          "Arguments:\n"
                          "  FOLDER         Show the font files of FOLDER, in place of the folder\n"
                          "                 the program would open at start.\n"
                          "  FONTFILE...    Show the folder of the first FONTFILE with the given font\n"
                          "                 files of that folder selected (.ttf, .otf, .ttc, .pfm, or\n"
                          "                 .pfb with its .pfm beside it).\n"
                          "\n"
                          "A path that does not exist or is not a folder or font file is reported\n"
                          "and the program starts as usual.\n");
}

CommandLine parseCommandLine(const QStringList &arguments, const QString &version)
{
    // Only help and version are the program's own options. A parse error is remembered rather than
    // reported at once, so help or version still win over it.
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption showVersion(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(showVersion);
    // Qt's own options are the application object's: known here, so they are
    // not taken for errors or paths, and not shown in the help.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // In this mode a single-dash word such as -style is matched against these long names instead
    // of being split into letters. The value-taking ones consume the next argument, so "-style
    // fusion" leaves no stray "fusion" among the paths.
    for (const char *name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
          "session", "style", "stylesheet", "display", "geometry", "title", "name", "visual", "qmljsdebugger"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // These are flags and take no value.
    for (const char *name : {"reverse", "sync", "nograb", "dograb", "widgetcount"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // parse() neither prints nor exits. Its result decides the action only when neither help nor
    // version was given.
    const bool parsed = parser.parse(arguments);

    CommandLine result;
    // Help and version win over anything else on the line, as users expect.
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::PrintAndExit;
        result.output = commandLineHelpText();
    } else if (parser.isSet(showVersion)) {
        result.action = CommandLine::Action::PrintAndExit;
        result.output = QStringLiteral("Typoscope ") + version + QLatin1Char('\n');
    } else if (!parsed) {
        result.action = CommandLine::Action::FailAndExit;
        result.error = kPrefix + parser.errorText() + QStringLiteral("\nTry \"typoscope --help\".\n");
    } else {
        // The paths keep their command-line order; an empty list means a plain start.
        result.paths = parser.positionalArguments();
    }
    return result;
}

// The first usable path fixes the folder. A later path is kept only if it is a font file in that
// same folder, and only when the first path was a file too.
StartRequest resolveStartPaths(const QStringList &paths, const QString &workingFolder, const PathProbe &probe)
{
    StartRequest request;
    const QDir working(workingFolder);
    for (const QString &argument : paths) {
        // Relative arguments are joined to workingFolder and cleaned, so "../x/./a.ttf" from
        // "/home/u/fonts" becomes "/home/u/x/a.ttf".
        const QString path = QDir::cleanPath(working.absoluteFilePath(argument));
        const PathKind kind = probe(path);
        if (kind == PathKind::Missing) {
            request.messages << kPrefix + quoted(argument) + QStringLiteral(": no such file or folder");
            continue;
        }
        // Only a file is turned into an entry. A folder keeps an empty entry and passes the next
        // check.
        const QString entry = kind == PathKind::File ? fontEntryFor(path, probe) : QString();
        if (kind == PathKind::File && entry.isEmpty()) {
            request.messages << kPrefix + quoted(argument) +
                                    QStringLiteral(": not a folder or a font file (.ttf, .otf, .ttc, .pfm, "
                                                   "or .pfb with its .pfm beside it)");
            continue;
        }
        if (request.folder.isEmpty()) {
            // For a file, the folder is its entry's folder: "/f/Font.pfb" with "/f/Font.pfm"
            // beside it sets the folder to "/f" and selects "/f/Font.pfm".
            request.folder = kind == PathKind::Folder ? path : folderOf(entry);
            if (kind == PathKind::File)
                request.files << entry;
        } else if (kind == PathKind::File && !request.files.isEmpty() && folderOf(entry) == request.folder) {
            // An entry given twice, such as a .pfb and its own .pfm, is selected once.
            if (!request.files.contains(entry))
                request.files << entry;
        } else {
            // A second folder, a file after a folder, or a file from another folder ends up here.
            request.messages << kPrefix + quoted(argument) +
                                    QStringLiteral(": ignored; Typoscope opens one folder, or font files of one "
                                                   "folder, at a time");
        }
    }
    return request;
}

} // namespace typoscope

/*
 * Connects the parsed command line to start-up. It prints text to the console streams, probes
 * paths through the platform layer, and selects the requested files in the font list once the
 * start folder has been scanned.
 */
#include "app/StartRequest.h"

#include "app/MainForm.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "samples/FontEntryModel.h"
#include "samples/SamplesList.h"
#include "sources/FolderScan.h"

#include <QItemSelectionModel>

#include <cstdio>

namespace typoscope {
namespace {

void print(std::FILE *stream, const QString &text)
{
    // Text is written in the local 8-bit encoding and flushed at once, so lines on stdout and
    // stderr appear in the order they were printed.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int finishCommandLine(const CommandLine &commandLine)
{
    print(stdout, commandLine.output);
    print(stderr, commandLine.error);
    // Output is printed before error; the exit code is 1 only for FailAndExit and 0 for every
    // other action.
    return commandLine.action == CommandLine::Action::FailAndExit ? 1 : 0;
}

void printStartMessages(const StartRequest &request)
{
    for (const QString &message : request.messages)
        print(stderr, message + QLatin1Char('\n'));
}

PathProbe platformPathProbe(Platform &platform)
{
    // The probe holds platform by reference, so platform must outlive it; folders are tested
    // first, so a folder never reports as File.
    return [&platform](const QString &path) {
        if (platform.directoryExists(path))
            return PathKind::Folder;
        return platform.fileExists(path) ? PathKind::File : PathKind::Missing;
    };
}

void selectStartEntries(TMainForm &form, const QStringList &files)
{
    const QString folder = form.CurrentFolder();
    const QStringList &entries = form.fontbox->entries().entries();
    int caret = -1;
    for (const QString &file : files) {
        // Only the name after the last slash is kept and joined to the current folder, e.g.
        // "/x/y/a.ttf" is looked up as folder plus "a.ttf"; names not in the list are skipped.
        const int row = int(entries.indexOf(joinPath(folder, file.mid(file.lastIndexOf(QLatin1Char('/')) + 1))));
        if (row < 0)
            continue;
        // Select adds to the selection, so every match stays selected; the caret goes to the first
        // match in the order of files, not to the lowest row.
        form.fontbox->selectionModel()->select(form.fontbox->entries().index(row), QItemSelectionModel::Select);
        if (caret < 0)
            caret = row;
    }
    if (caret >= 0) {
        form.fontbox->setCaretIndex(caret);
        form.fontbox->scrollTo(form.fontbox->entries().index(caret));
    }
}

} // namespace typoscope

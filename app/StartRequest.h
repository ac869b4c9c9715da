#pragma once
// The start-up's side of the command line: what is printed, how paths are
// looked at, and the entries selected once the start folder is scanned.
// Threading: user-interface thread.

#include "app/CommandLine.h"

namespace typoscope {

class Platform;
class TMainForm;

// Prints the command line's output or error; returns the program's exit code.
int finishCommandLine(const CommandLine &commandLine);
void printStartMessages(const StartRequest &request);
PathProbe platformPathProbe(Platform &platform);

// Selects the entries of the scanned folder that name the given files and puts
// the caret on the first of them.
void selectStartEntries(TMainForm &form, const QStringList &files);

} // namespace typoscope

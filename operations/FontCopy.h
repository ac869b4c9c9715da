#pragma once
// The copy of the samples list's selected font files into a folder of the
// tree: each file under its own name, never over a file already there, with
// the progress dialog showing each name and its Cancel seen after every file.
// A Type 1 metrics entry (.pfm) brings its outline partner (.pfb), since the
// metrics alone are no usable font. Threading: user-interface thread.

#include <QString>
#include <QStringList>

#include <functional>

class QProgressDialog;

namespace typoscope {

class Platform;

// "Copy font files: %d  fonts selected".
QString copyDialogCaption(int selectedCount);

// The files an entry stands for, in copy order: the entry, then for a .pfm
// its partner when there is one (found as the samples view finds it).
QStringList filesOfEntry(Platform &platform, const QString &entry);

struct FontCopyOutcome {
    // "path   the system's reason" for each file that could not be copied; a file the
    // target already holds is skipped, not listed.
    QStringList failures;
    bool cancelled = false;
    // The event pass said the program's state is gone: nothing more may be touched.
    bool abandoned = false;
};

// The lines the info panel shows after a copy with failures.
QString copyFailureText(const QString &targetFolder, const QStringList &failures);

// Copies entries into targetFolder, setting the dialog's maximum, position and
// status line; after each file, letEventsThrough runs the application's
// event pass and returns false when the caller's state is gone.
FontCopyOutcome copyFontFiles(Platform &platform, QProgressDialog &managedlg, const QStringList &entries,
                              const QString &targetFolder, const std::function<bool()> &letEventsThrough);

} // namespace typoscope

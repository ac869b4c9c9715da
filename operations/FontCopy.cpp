/*
 * Expands font entries into the files that make them up, copies those files into a folder under
 * their own names and words the failures for the info panel. copyFontFiles walks the entries in
 * order, copies each entry's files, and only then updates the progress dialog, reads its Cancel
 * and runs the caller's event pass. A failure caused by a name already present in the folder is
 * not listed.
 */
#include "operations/FontCopy.h"

#include "platform/Paths.h"
#include "platform/Platform.h"
#include "samples/SampleRules.h"

#include <QPointer>
#include <QProgressDialog>

namespace typoscope {

QString copyDialogCaption(int selectedCount)
{
    return QStringLiteral("Copy font files: %1  fonts selected").arg(selectedCount);
}

QStringList filesOfEntry(Platform &platform, const QString &entry)
{
    QStringList files{entry};
    if (entryParts(entry).ext == QStringLiteral(".PFM")) {
        // The load name is the entry, "|", then the partner's path.
        const QString partner = type1LoadName(platform, entry).mid(entry.size() + 1);
        // A .pfm whose partner path does not exist is copied alone: the list is then just the
        // entry.
        if (platform.fileExists(partner))
            files << partner;
    }
    return files;
}

QString copyFailureText(const QString &targetFolder, const QStringList &failures)
{
    if (failures.isEmpty())
        return {};
    return QStringLiteral("Not copied to ") + targetFolder + QStringLiteral(":\n") + failures.join(QLatin1Char('\n'));
}

FontCopyOutcome copyFontFiles(Platform &platform, QProgressDialog &managedlg, const QStringList &entries,
                              const QString &targetFolder, const std::function<bool()> &letEventsThrough)
{
    FontCopyOutcome outcome;
    // The event pass may destroy the dialog, so it is held through a guarded pointer that becomes
    // null instead of dangling, and is tested before each use.
    QPointer<QProgressDialog> dialog(&managedlg);
    dialog->setMaximum(static_cast<int>(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        for (const QString &file : filesOfEntry(platform, entries[i])) {
            const QString target = joinPath(targetFolder, entryParts(file).name);
            if (platform.copyFile(file, target, true))
                continue;
            // The copy failed: if the target now exists, it is taken as a name clash and dropped;
            // otherwise the file and the system's reason, three spaces apart, join the failures.
            const QString why = platform.lastFileErrorText();
            // A file of that name already there is skipped without a word.
            if (!platform.fileExists(target))
                outcome.failures << file + QStringLiteral("   ") + why;
        }
        // Cancel and the dialog check come only after all of an entry's files, so a .pfm and its
        // partner are never split by a stop.
        if (!dialog) {
            outcome.abandoned = true;
            return outcome;
        }
        dialog->setValue(static_cast<int>(i));
        dialog->setLabelText(entryParts(entries[i]).name);
        if (dialog->wasCanceled()) {
            outcome.cancelled = true;
            return outcome;
        }
        if (!letEventsThrough()) {
            outcome.abandoned = true;
            return outcome;
        }
    }
    return outcome;
}

} // namespace typoscope

/*
 * Starts the two helper programs and the shell's properties view for the entry at the caret, and
 * decides when each command is enabled. The character map is prepared in order: the entry is
 * loaded, its face resolved and a font change broadcast, any copy already running is closed and
 * Win.ini is written, and only then is the helper started. Helpers are looked for in the system
 * folder, then in the Windows folder.
 */
#include "operations/ExternalViewers.h"

#include "operations/PermanentInstall.h"
#include "operations/TemporaryLoads.h"
#include "platform/ExternalPrograms.h"
#include "platform/Platform.h"
#include "platform/SilentAbort.h"
#include "samples/FaceResolution.h"
#include "samples/SampleRules.h"

#include <stdexcept>

namespace typoscope {

bool charmapEnabled(int entryCount, const QString &caretEntry)
{
    // Needs at least one entry and a caret entry whose extension is not .PFM.
    return entryCount > 0 && entryParts(caretEntry).ext != QLatin1String(".PFM");
}

bool winsampleEnabled(int entryCount)
{
    return entryCount > 0;
}

bool propertiesEnabled(int entryCount)
{
    return entryCount > 0;
}

ExternalViewers::ExternalViewers(Platform &platform, TemporaryLoads &loads, WinIniWriter writeWinIni)
    : m_platform(platform), m_loads(loads), m_writeWinIni(std::move(writeWinIni))
{}

// Returns the first executable path found, or an empty string when neither folder has the program.
// A slash is added when the folder path lacks one.
QString ExternalViewers::findHelper(const QString &program)
{
    for (SpecialFolder folder : {SpecialFolder::System, SpecialFolder::Windows}) {
        QString path = m_platform.specialFolder(folder);
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += program;
        if (m_platform.externalPrograms().isExecutableFile(path))
            return path;
    }
    return {};
}

// Loads the file's fonts for the length of the call through ScopedFontResource, resolves the
// entry's names and returns the face a sample would use, with "Arial" passed as the fallback.
QString ExternalViewers::entrySampleFace(const QString &path)
{
    FontEntryLoad entry;
    entry.path = path;
    entry.ext = entryParts(path).ext;
    entry.loadName = entry.ext == QLatin1String(".PFM") ? type1LoadName(m_platform, path) : path;
    const ScopedFontResource resource(m_platform.fonts(), entry.loadName);
    entry.loaded = resource.loaded();
    EntryNames names = ResolveEntryNames(m_platform, entry);
    QString drawnLast; // the list's own record stays as the list drew it
    return ResolveSampleFace(m_platform, names, entry, QStringLiteral("Arial"), drawnLast).face;
}

void ExternalViewers::charmapExecute(QWidget *owner, const QString &caretEntry)
{
    if (!elevationAllows(m_platform, owner))
        return;
    ExternalPrograms &programs = m_platform.externalPrograms();
    try {
        // Checked before anything is loaded, so only a copy running beforehand is closed.
        const bool running = FindTopWindowByTitle();
        QString face;
        if (!caretEntry.isEmpty() && m_platform.fileExists(caretEntry)) {
            m_loads.LoadCharacterMapFont(caretEntry);
            face = EnumerateFirstFace(m_platform.fonts(), entrySampleFace(caretEntry));
            m_loads.BroadcastFontChange();
        }
        if (running)
            programs.closeHelper(kCharacterMapBusName);
        // An empty face is written when there is no caret entry or its file is gone.
        const bool written = m_writeWinIni(face);
        // Started also when the write failed; a missing helper shows nothing.
        const QString charmap = findHelper(kCharacterMapProgram);
        if (!charmap.isEmpty())
            programs.startDetached(charmap, {});
        // This error is caught below and shows the error message; SilentAbort is rethrown
        // unchanged.
        if (!written)
            throw std::runtime_error("Win.ini not written");
    } catch (const SilentAbort &) {
        throw;
    } catch (...) {
        m_platform.messageBox(owner, MessageKind::Error, MessageButtons::Cancel, kInstallCaption, kCharmapErrorText);
    }
}

void ExternalViewers::winsampleExecute(int entryCount, const QString &caretEntry)
{
    // With no entries the command aborts silently; with a missing caret file it does nothing.
    if (entryCount == 0)
        throw SilentAbort();
    if (caretEntry.isEmpty() || !m_platform.fileExists(caretEntry))
        return;
    const QString viewer = findHelper(kFontViewerProgram);
    if (!viewer.isEmpty())
        m_platform.externalPrograms().startDetached(viewer, {caretEntry});
    else
        m_platform.shellExecute(ShellVerb::Open, caretEntry);
}

void ExternalViewers::propertiesExecute(const QString &caretEntry)
{
    if (!caretEntry.isEmpty() && m_platform.fileExists(caretEntry))
        ShowFileProperties(caretEntry);
}

bool ExternalViewers::FindTopWindowByTitle()
{
    return m_platform.externalPrograms().helperRunning(kCharacterMapBusName);
}

void ExternalViewers::ShowFileProperties(const QString &path)
{
    m_platform.shellExecute(ShellVerb::Properties, path);
}

} // namespace typoscope

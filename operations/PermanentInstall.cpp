/*
 * Installs the caret TrueType entry for good. execute checks elevation, skips fonts the installed
 * table already classifies as installed, names the registry value after the font's face and asks
 * first. It then copies the file into the Fonts folder, or accepts a byte-identical file already
 * there, and writes the registry value. Only after both succeed does it load and publish the font,
 * reread the installed table and repaint. A failed registry write deletes a copy this call made.
 */
#include "operations/PermanentInstall.h"

#include "fontinfo/SelectionInfo.h"
#include "fontinfo/VqTTFinfo.h"
#include "operations/TemporaryLoads.h"
#include "platform/Platform.h"
#include "samples/Classification.h"
#include "samples/FaceResolution.h"
#include "sources/FolderScan.h"
#include "sources/InstalledFontTable.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace typoscope {
namespace {

QString fileNameOf(const QString &path)
{
    // A path with no slash yields itself, since lastIndexOf gives -1 and mid(0) keeps everything.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

const QString *fontsKeyPath(std::uint32_t platformId)
{
    // Platform id 2 picks the NT fonts key and 1 the 9x key; any other gives null, which makes the
    // registry step below fail and undo the copy.
    return platformId == 2 ? &kNtFontsKeyPath : platformId == 1 ? &k9xFontsKeyPath : nullptr;
}

} // namespace

bool installFontEnabled(int entryCount, const QString &caretEntry)
{
    return entryCount > 0 && upperExtension(caretEntry) == QStringLiteral(".TTF");
}

QString installQuestion(const QString &valueName)
{
    return QStringLiteral("Would you like to install ") + valueName + QStringLiteral(" in WINDOWS\\FONTS folder?");
}

PermanentInstall::PermanentInstall(Platform &platform, TVqTTFinfo &reader, InstalledFontTable &table,
                                   TemporaryLoads &loads)
    : m_platform(platform), m_reader(reader), m_table(table), m_loads(loads)
{}

bool PermanentInstall::alreadyInstalled(const QString &path)
{
    tTTFList info;
    std::int16_t errorCode = 0;
    // An unreadable file or a non-zero error code counts as not installed, so the install is still
    // offered. Otherwise the full name, decoded from Windows-1252, is classified, and either
    // installed label stops the install.
    try {
        m_reader.ReadFontInfo(path, &info, errorCode);
    } catch (const NamingReadError &) {
        return false; // an unreadable file is offered without the check
    }
    if (errorCode != 0)
        return false;
    const QString label = ClassifyFontEntry(fromWindows1252(info.FullName), path, m_table, m_platform);
    return label == kInstalledSystem || label == kInstalledAlready;
}

QString PermanentInstall::faceFor(const QString &path)
{
    QString face;
    try {
        // The font resource's family name comes first; a read error there just falls through to
        // the next source.
        face = GetFaceNameFromFot(m_platform, path);
    } catch (const FontResourceReadError &) {
    }
    if (!face.isEmpty())
        return face;
    // No family name: the naming table's full name, else the file's own name.
    tTTFList info;
    std::int16_t errorCode = 0;
    try {
        m_reader.ReadFontInfo(path, &info, errorCode);
        if (errorCode == 0)
            face = fromWindows1252(info.FullName).trimmed();
    } catch (const NamingReadError &) {
    }
    if (!face.isEmpty())
        return face;
    const QString name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Drops the last extension, e.g. "Foo.Bar.ttf" gives "Foo.Bar"; dot > 0 keeps a name like
    // ".ttf" whole.
    return dot > 0 ? name.left(dot) : name;
}

bool PermanentInstall::sameBytes(const QString &a, const QString &b)
{
    int error = 0;
    auto first = m_platform.openRegularFile(a, error);
    auto second = m_platform.openRegularFile(b, error);
    // Sizes must match before any bytes are read; a file that cannot be opened counts as
    // different.
    if (!first || !second || first->size() != second->size())
        return false;
    std::vector<char> left(1 << 16), right(1 << 16);
    for (std::int64_t offset = 0; offset < first->size();) {
        std::size_t gotLeft = 0, gotRight = 0;
        // Blocks of 64 KiB are read at the same offset from both files. A read error, two short
        // reads of different lengths, or a zero-length read before the end ends the loop as
        // different.
        if (first->readAt(offset, left.data(), left.size(), gotLeft) != 0 ||
            second->readAt(offset, right.data(), right.size(), gotRight) != 0 || gotLeft != gotRight || gotLeft == 0)
            return false;
        if (!std::equal(left.begin(), left.begin() + std::ptrdiff_t(gotLeft), right.begin()))
            return false;
        offset += std::int64_t(gotLeft);
    }
    return true;
}

bool elevationAllows(Platform &platform, QWidget *owner)
{
    // Before major version 6 no elevation is required; from 6 on, a process that is not elevated
    // beeps, explains and stops.
    if (platform.versionRecord().majorVersion < 6 || platform.isProcessElevated())
        return true;
    platform.beep();
    platform.messageBox(owner, MessageKind::Information, MessageButtons::Ok, kInstallCaption, kRunAsAdministratorText);
    return false;
}

void PermanentInstall::error(QWidget *owner, const QString &text)
{
    m_platform.messageBox(owner, MessageKind::Error, MessageButtons::Ok, kInstallCaption, text);
}

void PermanentInstall::execute(QWidget *owner, int entryCount, int caretIndex, const QString &caretEntry,
                               const std::function<void()> &repaint)
{
    // Elevation is checked before the empty-list test, so the message shows even when there is
    // nothing to install.
    if (!elevationAllows(m_platform, owner))
        return;
    if (entryCount == 0 || caretIndex < 0)
        return;
    const QString path = caretEntry;
    if (alreadyInstalled(path)) {
        m_platform.messageBox(owner, MessageKind::Information, MessageButtons::Ok, kInstallCaption,
                              kAlreadyInstalledText);
        return;
    }
    // Face "Foo" gives "Foo (TrueType)": the registry value name, also shown in the question.
    const QString valueName = faceFor(path) + QStringLiteral(" (TrueType)");
    if (m_platform.messageBox(owner, MessageKind::Confirmation, MessageButtons::YesCancel, kInstallCaption,
                              installQuestion(valueName)) != MessageAnswer::Yes)
        return;

    const QString fileName = fileNameOf(path);
    const QString target = m_platform.specialFolder(SpecialFolder::Fonts) + QLatin1Char('/') + fileName;
    // Records whether this call created the target, so a later failure deletes only a copy made
    // here, never a matching file that was already present.
    bool copiedNow = false;
    if (m_platform.fileExists(target)) {
        // The name already holds a file: registering the new face under it
        // would show a font as installed that is not.
        if (!sameBytes(path, target)) {
            error(owner, QStringLiteral("The Fonts folder already holds a different file of the same name:\n") +
                             target + QStringLiteral("\nso\n") + path +
                             QStringLiteral("\nwas not installed. Rename one of them and try again."));
            return;
        }
    } else {
        if (!m_platform.copyFile(path, target, true)) {
            error(owner, QStringLiteral("Could not copy\n") + path + QStringLiteral("\ninto the Fonts folder:\n") +
                             m_platform.lastFileErrorText() + QStringLiteral("\nNothing was installed."));
            return;
        }
        copiedNow = true;
    }

    // The write also brings fontconfig up to date with the copied file.
    const QString *keyPath = fontsKeyPath(m_platform.versionRecord().platformId);
    std::unique_ptr<RegistryKey> key =
        keyPath ? m_platform.registry().openKey(RegistryRoot::LocalMachine, *keyPath, false) : nullptr;
    if (!key || !key->writeString(valueName, fileName)) {
        if (copiedNow)
            m_platform.deleteFile(target); // nothing registers it
        error(owner, QStringLiteral("Could not record ") + valueName +
                         QStringLiteral(" in the list of installed fonts. Nothing was installed."));
        return;
    }
    key->flush();
    key.reset();

    // Reached only after the copy and the registry write succeed. Rereading the table lets the
    // classification see the new font before repaint redraws the list.
    m_loads.loadInstalledFont(target);
    m_loads.BroadcastFontChange();
    m_table.LoadInstalledFontTable();
    repaint();
}

} // namespace typoscope

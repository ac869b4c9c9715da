/*
 * Overrides the session-facing LinuxPlatform calls so they record instead of acting. A test steers
 * the rest through public fields set before the code under test runs: scripted answers, failing
 * copies, a Fonts folder, elevation, a version record and a refusing registry.
 */
#pragma once
// The real Linux platform with the session-facing calls recorded: every
// font-change broadcast (with the list it published), the message boxes
// (answered from a script), the beeps and optionally a failing copy.

#include "platform/linux/LinuxPlatform.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <optional>

namespace typoscope::test {

struct RecordedMessage {
    MessageKind kind;
    MessageButtons buttons;
    QString text;
};

class RecordingPlatform : public LinuxPlatform {
public:
    void broadcastFontChange(const QStringList &publishedFonts) override { broadcasts.append(publishedFonts); }
    MessageAnswer messageBox(QWidget *, MessageKind kind, MessageButtons buttons, const QString &,
                             const QString &text) override
    {
        messages.append({kind, buttons, text});
        // With no scripted answer left, a Yes/Cancel box gets Cancel and every other kind gets Ok.
        // Otherwise answers are used in order, one per box, whatever its buttons.
        if (answers.empty())
            return buttons == MessageButtons::YesCancel ? MessageAnswer::Cancel : MessageAnswer::Ok;
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void beep() override { ++beeps; }
    bool copyFile(const QString &from, const QString &to, bool failIfExists) override
    {
        // The destination is recorded before the failure switch is checked, so refused copies
        // appear in copies too.
        copies.append(to);
        if (failCopies)
            return false;
        return LinuxPlatform::copyFile(from, to, failIfExists);
    }
    QString lastFileErrorText() override
    {
        // Follows failCopies, so the program's error message after a failed copy has a fixed text.
        return failCopies ? QStringLiteral("No space left on device") : LinuxPlatform::lastFileErrorText();
    }

    QString specialFolder(SpecialFolder folder) override
    {
        // An empty fontsFolder leaves the answer to LinuxPlatform.
        if (folder == SpecialFolder::Fonts && !fontsFolder.isEmpty())
            return fontsFolder;
        return LinuxPlatform::specialFolder(folder);
    }
    bool isProcessElevated() override { return elevated; }
    OsVersionRecord versionRecord() override { return version ? *version : LinuxPlatform::versionRecord(); }
    // While refuseFontsKey is set, all registry use goes through m_refusing.
    Registry &registry() override { return refuseFontsKey ? m_refusing : LinuxPlatform::registry(); }

    QList<QStringList> broadcasts;
    QList<RecordedMessage> messages;
    std::deque<MessageAnswer> answers;
    QStringList copies;
    bool failCopies = false;
    bool refuseFontsKey = false; // the system font key does not open
    bool elevated = true;
    std::optional<OsVersionRecord> version;
    QString fontsFolder; // another Fonts folder, when set
    int beeps = 0;

private:
    class RefusingRegistry : public Registry {
    public:
        explicit RefusingRegistry(RecordingPlatform &owner) : m_owner(owner) {}
        std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const QString &path, bool create) override
        {
            // Only LocalMachine keys fail to open. Other roots reach the real registry through the
            // qualified call, which skips this class's registry() override and so cannot loop back
            // here.
            if (root == RegistryRoot::LocalMachine)
                return nullptr;
            return m_owner.LinuxPlatform::registry().openKey(root, path, create);
        }

    private:
        RecordingPlatform &m_owner;
    };
    RefusingRegistry m_refusing{*this};
};

} // namespace typoscope::test

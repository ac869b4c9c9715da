#pragma once
// The real Linux platform with the session-facing calls recorded: every
// font-change broadcast (with the list it published), the message boxes
// (answered from a script), the beeps and optionally a failing copy.

#include "platform/linux/LinuxExternalPrograms.h"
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

// The outside programs: every query, close request and start recorded in
// order; the real ones run only when realPrograms is set, else a start makes
// the helper "run" until it is asked to close.
class RecordingPrograms : public ExternalPrograms {
public:
    bool helperRunning(const QString &busName) override
    {
        events.append(QStringLiteral("query"));
        return realPrograms ? m_real.helperRunning(busName) : running;
    }
    bool closeHelper(const QString &busName) override
    {
        events.append(QStringLiteral("close"));
        if (realPrograms)
            return m_real.closeHelper(busName);
        running = false;
        return true;
    }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        events.append(QStringLiteral("start"));
        starts.append(QStringList{program} + arguments);
        if (realPrograms)
            return m_real.startDetached(program, arguments);
        running = true;
        return true;
    }
    bool isExecutableFile(const QString &path) override { return m_real.isExecutableFile(path); }

    bool realPrograms = false;
    bool running = false;
    QStringList events;
    QList<QStringList> starts; // the program, then its arguments

private:
    LinuxExternalPrograms m_real;
};

class RecordingPlatform : public LinuxPlatform {
public:
    ExternalPrograms &externalPrograms() override { return programs; }
    bool shellExecute(ShellVerb verb, const QString &target, const QString &parameters = {}) override
    {
        if (!recordShell)
            return LinuxPlatform::shellExecute(verb, target, parameters);
        shellRequests.append({verb, target});
        return true;
    }
    void broadcastFontChange(const QStringList &publishedFonts) override { broadcasts.append(publishedFonts); }
    MessageAnswer messageBox(QWidget *, MessageKind kind, MessageButtons buttons, const QString &,
                             const QString &text) override
    {
        messages.append({kind, buttons, text});
        if (answers.empty())
            return buttons == MessageButtons::YesCancel ? MessageAnswer::Cancel : MessageAnswer::Ok;
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void beep() override { ++beeps; }
    bool copyFile(const QString &from, const QString &to, bool failIfExists) override
    {
        copies.append(to);
        if (failCopies)
            return false;
        return LinuxPlatform::copyFile(from, to, failIfExists);
    }
    QString lastFileErrorText() override
    {
        return failCopies ? QStringLiteral("No space left on device") : LinuxPlatform::lastFileErrorText();
    }

    QString specialFolder(SpecialFolder folder) override
    {
        if (folder == SpecialFolder::Fonts && !fontsFolder.isEmpty())
            return fontsFolder;
        if (folder == SpecialFolder::System && !systemFolder.isEmpty())
            return systemFolder;
        if (folder == SpecialFolder::Windows && !windowsFolder.isEmpty())
            return windowsFolder;
        return LinuxPlatform::specialFolder(folder);
    }
    bool isProcessElevated() override { return elevated; }
    OsVersionRecord versionRecord() override { return version ? *version : LinuxPlatform::versionRecord(); }
    Registry &registry() override { return refuseFontsKey ? m_refusing : LinuxPlatform::registry(); }

    QList<QStringList> broadcasts;
    QList<RecordedMessage> messages;
    std::deque<MessageAnswer> answers;
    QStringList copies;
    bool failCopies = false;
    bool refuseFontsKey = false; // the system font key does not open
    bool elevated = true;
    std::optional<OsVersionRecord> version;
    QString fontsFolder;                 // another Fonts folder, when set
    QString systemFolder, windowsFolder; // the helpers' folders, when set
    RecordingPrograms programs;
    bool recordShell = false; // shell requests recorded instead of run
    QList<std::pair<ShellVerb, QString>> shellRequests;
    int beeps = 0;

private:
    class RefusingRegistry : public Registry {
    public:
        explicit RefusingRegistry(RecordingPlatform &owner) : m_owner(owner) {}
        std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const QString &path, bool create) override
        {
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

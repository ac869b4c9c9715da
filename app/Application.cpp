#include "app/Application.h"

#include "app/StartRequest.h"

#include "platform/SilentAbort.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/TerminationRequests.h"

#include <QDir>

namespace typoscope {

TyposcopeApplication::TyposcopeApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The application name only: a display name would be appended to every title.
    setApplicationName(QStringLiteral("Typoscope"));
}

bool TyposcopeApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort &) {
        return false;
    } catch (...) {
        if (m_mainForm)
            m_mainForm->AppException();
        else
            exit(1);
        return false;
    }
}

TyposcopeWindows::TyposcopeWindows(Platform &platform, const StartRequest &start)
    : mainForm(platform), promo(&mainForm), options(&mainForm), about(platform)
{
    QObject::connect(&mainForm, &TMainForm::moreRequested, &promo, &QDialog::exec);
    QObject::connect(&mainForm, &TMainForm::optionsRequested, &options, &QDialog::exec);
    mainForm.attachOptionsDialog(options, start.folder);
    selectStartEntries(mainForm, start.files);
    mainForm.attachAboutBox(about);
}

void TyposcopeWindows::show()
{
    mainForm.restorePlacement();
    mainForm.show();
}

int runTyposcope(int argc, char **argv)
{
    // Before the application object: help and version need no display.
    const CommandLine commandLine =
        parseCommandLine(decodeArguments(argc, argv), QCoreApplication::applicationVersion());
    if (commandLine.action != CommandLine::Action::Start)
        return finishCommandLine(commandLine);
    TyposcopeApplication app(argc, argv);
    TerminationRequests termination;
    LinuxPlatform platform;
    const StartRequest start = resolveStartPaths(commandLine.paths, QDir::currentPath(), platformPathProbe(platform));
    printStartMessages(start);
    int result = 0;
    {
        TyposcopeWindows windows(platform, start);
        app.setMainForm(&windows.mainForm);
        QObject::connect(&termination, &TerminationRequests::requested, &windows.mainForm, &QWidget::close);
        windows.show();
        result = app.exec();
        app.setMainForm(nullptr);
    }
    return result;
}

} // namespace typoscope

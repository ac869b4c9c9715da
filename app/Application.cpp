#include "app/Application.h"
#include "platform/InterfaceFonts.h"

#include "app/StartRequest.h"

#include "platform/SilentAbort.h"
#include "platform/SystemPlatform.h"
#include "platform/TerminationRequests.h"

#include <QDir>
#include <QThread>

namespace typoscope {

TyposcopeApplication::TyposcopeApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The application name only: a display name would be appended to every title.
    setApplicationName(QStringLiteral("Typoscope"));
    // The desktop's default family may be a generic name ("Sans Serif") that
    // the toolkit would look for among every installed family.
    QFont interface = font();
    // Every family the windows, dialogs and artwork ask for, before any is.
    useInterfaceFontConfiguration({interface.family(), QStringLiteral("Arial"), QStringLiteral("Tahoma"),
                                   QStringLiteral("Times New Roman"), QStringLiteral("MS Sans Serif"),
                                   QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif")});
    interface.setFamily(substituteFamily(interface.family()));
    setFont(interface);
}

bool TyposcopeApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort &) {
        return false;
    } catch (...) {
        if (m_mainForm) {
            m_mainForm->AppException();
        } else {
            // Before the main window exists: the start-up ends the program.
            m_exceptionWithoutMainForm = true;
            if (QThread::currentThread()->loopLevel() > 0)
                exit(1);
        }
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

int runTyposcope(TyposcopeApplication &app, Platform &platform, const StartRequest &start,
                 const std::function<void(TMainForm &)> &prepare)
{
    // Windows built so far are destroyed in the reverse order, as at any end:
    // the destruction handler runs, the close handler does not.
    struct MainFormRoute {
        TyposcopeApplication &app;
        ~MainFormRoute() { app.setMainForm(nullptr); }
    };
    app.forgetExceptionWithoutMainForm();
    try {
        TyposcopeWindows windows(platform, start);
        MainFormRoute route{app};
        app.setMainForm(&windows.mainForm);
        // An exception while the windows were built ends the program before its loop.
        if (app.exceptionWithoutMainForm() || windows.mainForm.endingThroughException())
            return 1;
        if (prepare)
            prepare(windows.mainForm);
        windows.show();
        if (windows.mainForm.endingThroughException())
            return 1;
        const int result = app.exec();
        return windows.mainForm.endingThroughException() ? 1 : result;
    } catch (...) {
        return 1;
    }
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
    const std::unique_ptr<Platform> platform = createSystemPlatform();
    const StartRequest start = resolveStartPaths(commandLine.paths, QDir::currentPath(), platformPathProbe(*platform));
    printStartMessages(start);
    return runTyposcope(app, *platform, start, [&termination](TMainForm &mainForm) {
        QObject::connect(&termination, &TerminationRequests::requested, &mainForm, &QWidget::close);
    });
}

} // namespace typoscope

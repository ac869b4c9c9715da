#include "app/Application.h"

#include "platform/SilentAbort.h"
#include "platform/SystemPlatform.h"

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

TyposcopeWindows::TyposcopeWindows(Platform &platform)
    : mainForm(platform), promo(&mainForm), options(&mainForm), about(platform)
{
    QObject::connect(&mainForm, &TMainForm::moreRequested, &promo, &QDialog::exec);
    QObject::connect(&mainForm, &TMainForm::optionsRequested, &options, &QDialog::exec);
    mainForm.attachOptionsDialog(options);
    mainForm.attachAboutBox(about);
}

void TyposcopeWindows::show()
{
    mainForm.restorePlacement();
    mainForm.show();
}

int runTyposcope(int argc, char **argv)
{
    TyposcopeApplication app(argc, argv);
    const std::unique_ptr<Platform> platform = createSystemPlatform();
    int result = 0;
    {
        TyposcopeWindows windows(*platform);
        app.setMainForm(&windows.mainForm);
        windows.show();
        result = app.exec();
        app.setMainForm(nullptr);
    }
    return result;
}

} // namespace typoscope

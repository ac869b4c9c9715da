#include "app/Application.h"

#include "app/MainForm.h"
#include "app/PromoWindow.h"
#include "app/options.h"
#include "app/unSplash.h"
#include "platform/SilentAbort.h"
#include "platform/linux/LinuxPlatform.h"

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

int runTyposcope(int argc, char **argv)
{
    TyposcopeApplication app(argc, argv);
    LinuxPlatform platform;
    // Created in this order and destroyed in the reverse one, the main window last.
    TMainForm mainForm(platform);
    app.setMainForm(&mainForm);
    TForm2 promo(&mainForm);
    QObject::connect(&mainForm, &TMainForm::moreRequested, &promo, &QDialog::exec);
    TForm3 options(&mainForm);
    QObject::connect(&mainForm, &TMainForm::optionsRequested, &options, &QDialog::exec);
    mainForm.attachOptionsDialog(options);
    TSplash about(platform);
    mainForm.attachAboutBox(about);
    mainForm.restorePlacement();
    mainForm.show();
    const int result = app.exec();
    app.setMainForm(nullptr);
    return result;
}

} // namespace typoscope

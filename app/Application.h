#pragma once
// The program entry: the application object that routes exceptions, and the
// start-up that creates the platform and the windows in their order.

#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/PromoWindow.h"
#include "app/options.h"
#include "app/unSplash.h"

#include <QApplication>

#include <functional>

namespace typoscope {

class Platform;

// The program's windows, created in their order and destroyed in the reverse
// one, so the main window last: main window (its creation makes the start-up
// splash), promotional window, options dialog (its creation opens the start
// folder; a folder from the command line in its place), about box.
struct TyposcopeWindows {
    explicit TyposcopeWindows(Platform &platform, const StartRequest &start = {});
    // Shows the main window with its stored placement (maximised when none).
    void show();

    TMainForm mainForm;
    TForm2 promo;
    TForm3 options;
    TSplash about;
};

// Exceptions never unwind through Qt's event loop: the silent abort is
// ignored, any other exception ends the program through AppException.
class TyposcopeApplication : public QApplication {
public:
    TyposcopeApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    void setMainForm(TMainForm *form) { m_mainForm = form; }
    // An exception reached the loop while no main window was set.
    bool exceptionWithoutMainForm() const { return m_exceptionWithoutMainForm; }
    void forgetExceptionWithoutMainForm() { m_exceptionWithoutMainForm = false; }

private:
    TMainForm *m_mainForm = nullptr;
    bool m_exceptionWithoutMainForm = false;
};

// Builds the windows on the given platform and runs the loop. An exception
// before the loop ends the program with status 1: the windows built so far
// are destroyed, the close handler's writes do not happen.
// prepare, when given, runs once the windows exist and before they show.
int runTyposcope(TyposcopeApplication &app, Platform &platform, const StartRequest &start = {},
                 const std::function<void(TMainForm &)> &prepare = {});
int runTyposcope(int argc, char **argv);

} // namespace typoscope

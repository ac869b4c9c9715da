#pragma once
// The program entry: the application object that routes exceptions, and the
// start-up that creates the platform and the windows in their order.

#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/PromoWindow.h"
#include "app/options.h"
#include "app/unSplash.h"

#include <QApplication>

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

private:
    TMainForm *m_mainForm = nullptr;
};

int runTyposcope(int argc, char **argv);

} // namespace typoscope

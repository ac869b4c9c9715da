#pragma once
// The program entry: the application object that routes exceptions, and the
// start-up that creates the platform and the windows in their order.

#include <QApplication>

namespace typoscope {

class TMainForm;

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

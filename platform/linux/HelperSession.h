#pragma once
// The object a helper program exports under its well-known bus name: the
// main program's close request arrives here. Threading: user-interface thread.

#include <QObject>

#include <functional>

namespace typoscope {

class HelperCloseTarget : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.korvanta.Typoscope.Helper")
public:
    HelperCloseTarget(std::function<void()> onClose, QObject *parent);

public slots:
    // Answered at once; the helper closes after the answer has gone.
    Q_SCRIPTABLE void Close();

private:
    std::function<void()> m_onClose;
};

// Receives the main program's font-change signal.
class FontChangeReceiver : public QObject {
    Q_OBJECT
public:
    FontChangeReceiver(std::function<void()> onChange, QObject *parent);

public slots:
    void changed();

private:
    std::function<void()> m_onChange;
};

} // namespace typoscope

#pragma once
// The helper programs' side of the session bus: the single instance under a
// well-known name (a second start replaces the first), the close request the
// main program sends, and the main program's font-change signal.
// Threading: user-interface thread only.

#include <QString>

#include <functional>

class QObject;

namespace typoscope {

// Takes busName for this process; a copy that holds it is asked to close
// first and then loses the name. onClose runs (queued, after the answer has
// gone) when this copy is asked to close or loses its name. False without a
// session bus: the helper then runs without single-instance.
bool claimSingleInstance(const QString &busName, QObject *context, std::function<void()> onClose);

// onChange runs whenever the main program broadcasts that its published fonts
// changed; false without a session bus.
bool listenForFontChange(QObject *context, std::function<void()> onChange);

} // namespace typoscope

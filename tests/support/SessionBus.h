#pragma once
// A private D-Bus session bus for the test process: started before the
// application object (Qt connects to the session bus once per process) and
// ended when the process exits. Nothing of the user's session is touched.

#include <QString>

namespace typoscope::test {

// Starts dbus-daemon with a configuration of our own (no service
// activation) and points DBUS_SESSION_BUS_ADDRESS at it. Returns false when
// no daemon could be started; the tests that need it then skip.
bool startPrivateSessionBus(const QString &folder);
QString privateSessionBusAddress();

} // namespace typoscope::test

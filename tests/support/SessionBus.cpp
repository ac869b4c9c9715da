/*
 * Runs a private dbus-daemon for the test process. startPrivateSessionBus writes a session-bus
 * configuration into the given folder, starts the daemon in the background through a shell pipe,
 * and reads back its address and process ID. It then exports the address as
 * DBUS_SESSION_BUS_ADDRESS and registers an exit handler that sends the daemon SIGTERM. The
 * address and PID live in file-local globals that privateSessionBusAddress and the exit handler
 * read, so the start must come before both.
 */
#include "support/SessionBus.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>

namespace typoscope::test {
namespace {

QString g_address;
// Zero until a daemon has started; endBus only signals a positive PID.
pid_t g_pid = 0;

void endBus()
{
    if (g_pid > 0)
        ::kill(g_pid, SIGTERM);
}

} // namespace

bool startPrivateSessionBus(const QString &folder)
{
    QDir().mkpath(folder);
    const QString config = folder + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:tmpdir=%1</listen>"
                              "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                              "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                              "</busconfig>\n")
                   .arg(folder.toHtmlEscaped())
                   .toUtf8());
    file.close();
    // --fork makes the daemon detach so the shell under popen returns. The two print options write
    // the address line and then the PID line, which the two fgets calls read in that order.
    const QByteArray command = "dbus-daemon --config-file='" + QFile::encodeName(config) +
                               "' --fork --print-address=1 --print-pid=1 2>/dev/null";
    FILE *out = ::popen(command.constData(), "r");
    if (!out)
        return false;
    char address[1024] = {};
    char pid[64] = {};
    const bool read = std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out);
    ::pclose(out);
    if (!read)
        return false;
    g_address = QString::fromLocal8Bit(address).trimmed();
    g_pid = pid_t(std::atol(pid));
    // A blank address or a non-positive PID (atol gives 0 for text that is not a number) is a
    // failure. The environment is left unchanged and no exit handler is registered.
    if (g_address.isEmpty() || g_pid <= 0)
        return false;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(g_address).constData(), 1);
    // Registered only after a daemon is known to run, so exit never signals PID 0.
    std::atexit(endBus);
    return true;
}

QString privateSessionBusAddress()
{
    return g_address;
}

} // namespace typoscope::test

/*
 * Checks for and closes helper programs over the session bus, and launches other programs so they
 * outlive this process without ever being its children to reap. startDetached forks twice and
 * learns through a close-on-exec pipe whether the final exec succeeded. isExecutableFile tests a
 * path by its exact bytes.
 */
#include "platform/linux/LinuxExternalPrograms.h"

#include "platform/PathCodec.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace typoscope {

bool LinuxExternalPrograms::helperRunning(const QString &busName)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // True only when the bus is connected, has an interface, and reports the name as registered.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(busName).value();
}

bool LinuxExternalPrograms::closeHelper(const QString &busName)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(busName, kHelperObjectPath, kHelperInterface, QStringLiteral("Close"));
    // Waits up to kHelperCloseTimeoutMs for the helper's answer; an error reply and a timeout both
    // count as failure.
    return bus.call(call, QDBus::Block, kHelperCloseTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool LinuxExternalPrograms::startDetached(const QString &program, const QStringList &arguments)
{
    // Every argument in its exact bytes (a file name need not be UTF-8),
    // prepared before the fork: the child may only make async-signal-safe calls.
    std::vector<QByteArray> bytes;
    bytes.push_back(encodePath(program));
    for (const QString &argument : arguments)
        bytes.push_back(encodePath(argument));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    // The grandchild runs the program, so it is never our zombie; a pipe
    // closed on exec tells whether the exec happened.
    int report[2];
    // Both ends are close-on-exec. A successful execv closes the grandchild's write end, so the
    // parent reads end of file; a failed exec writes its errno first.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        // The child is now in a new session and exits right away, so the grandchild is adopted
        // elsewhere and the parent reaps only the child.
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            // The program reads /dev/null instead of this process's input; if the open fails, the
            // input stays inherited.
            const int devNull = ::open("/dev/null", O_RDONLY);
            if (devNull >= 0)
                ::dup2(devNull, STDIN_FILENO);
            ::execv(argv[0], argv.data());
            // Reached only when execv failed. errno is saved before write can change it, and the
            // exit code 127 marks the failure.
            const int error = errno;
            [[maybe_unused]] const auto written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    // Retried on EINTR. The child exits at once: 0 when the second fork worked, 1 when it did not.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    // Blocks until the grandchild has exec'd or exited, since both close its write end; n is 0
    // after a good exec.
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // Success needs the child to have exited with 0 and no errno to have come through the pipe.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

bool LinuxExternalPrograms::isExecutableFile(const QString &path)
{
    const QByteArray bytes = encodePath(path);
    struct stat info;
    // stat follows links, so a link to an executable regular file counts; access then checks
    // execute permission.
    return ::stat(bytes.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(bytes.constData(), X_OK) == 0;
}

} // namespace typoscope

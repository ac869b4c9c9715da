#include "app/Application.h"

#include "platform/linux/LinuxPlatform.h"

#include <QApplication>

namespace typoscope {

int runTyposcope(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Typoscope"));
    LinuxPlatform platform;
    return 0;
}

} // namespace typoscope

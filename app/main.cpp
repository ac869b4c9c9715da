#include "app/Application.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(TYPOSCOPE_VERSION_TEXT));
    // The desktop entry's name: Wayland sessions match windows to their entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.korvanta.Typoscope"));
    return typoscope::runTyposcope(argc, argv);
}

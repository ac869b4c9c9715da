#include "app/Application.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(TYPOSCOPE_VERSION_TEXT));
    return typoscope::runTyposcope(argc, argv);
}

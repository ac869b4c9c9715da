// typoscope-fontview: the sample sheet of one font file.
#include "app/CommandLine.h"
#include "helpers/FontViewWindow.h"
#include "platform/InterfaceFonts.h"
#include "platform/SystemPlatform.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    // Decoded before Qt sees them, each keeping its exact bytes.
    const QStringList arguments = typoscope::decodeArguments(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("typoscope-fontview"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TYPOSCOPE_VERSION_TEXT));
    QString path;
    int faceIndex = 0;
    {
        // Help, version and a wrong command line need no display.
        QCoreApplication core(argc, argv);
        QCommandLineParser parser;
        parser.setApplicationDescription(
            QStringLiteral("Shows a sample sheet of a font file (.ttf, .otf, .ttc, Type 1 .pfm with its .pfb)."));
        parser.addHelpOption();
        parser.addVersionOption();
        const QCommandLineOption face(QStringList{QStringLiteral("f"), QStringLiteral("face")},
                                      QStringLiteral("The face of a collection to show, from 0."), QStringLiteral("N"),
                                      QStringLiteral("0"));
        parser.addOption(face);
        parser.addPositionalArgument(QStringLiteral("FONTFILE"), QStringLiteral("The font file to show."));
        parser.process(arguments);
        if (parser.positionalArguments().size() != 1)
            parser.showHelp(2);
        bool numeric = false;
        faceIndex = parser.value(face).toInt(&numeric);
        if (!numeric || faceIndex < 0) {
            std::fprintf(stderr, "typoscope-fontview: --face takes a number from 0\n");
            return 2;
        }
        path = parser.positionalArguments().front();
        if (!QDir::isAbsolutePath(path))
            path = QDir::current().absoluteFilePath(path);
    }
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.korvanta.Typoscope.FontView"));
    // The window's own text needs the desktop's family and its fallbacks only;
    // the fonts shown are drawn from their files.
    typoscope::useInterfaceFontConfiguration({QApplication::font().family()});

    const auto platform = typoscope::createSystemPlatform();
    typoscope::FontViewWindow window(*platform, path, faceIndex);
    window.show();
    const int status = app.exec();
    return window.loaded() ? status : 1;
}

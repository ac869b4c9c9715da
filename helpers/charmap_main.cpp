// typoscope-charmap: the characters of the face Typoscope names in Win.ini.
#include "app/WinIni.h"
#include "helpers/CharacterMapWindow.h"
#include "platform/ExternalPrograms.h"
#include "platform/FontPublication.h"
#include "platform/HelperSession.h"
#include "platform/InterfaceFonts.h"
#include "platform/SystemPlatform.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("typoscope-charmap"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TYPOSCOPE_VERSION_TEXT));
    {
        // Help, version and a wrong command line need no display.
        QCoreApplication core(argc, argv);
        QCommandLineParser parser;
        parser.setApplicationDescription(
            QStringLiteral("Shows every character of the font Typoscope names in Korvanta/win.ini, to copy them."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.process(core);
    }
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.korvanta.Typoscope.CharacterMap"));
    // The window's own text needs the desktop's family and its fallbacks only;
    // the fonts shown are drawn from their files.
    typoscope::useInterfaceFontConfiguration({QApplication::font().family()});

    const auto platform = typoscope::createSystemPlatform();
    const QString iniPath = typoscope::winIniPath(platform->specialFolder(typoscope::SpecialFolder::AppData));
    // One copy per session: a running copy closes before this one reads its font.
    typoscope::claimSingleInstance(typoscope::kCharacterMapBusName, &app, [] { QCoreApplication::quit(); });
    typoscope::CharacterMapWindow window(iniPath, typoscope::fontPublicationFolder());
    typoscope::listenForFontChange(&window, [&window] { window.reload(); });
    window.show();
    return app.exec();
}

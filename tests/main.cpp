#include "app/Application.h"
#include "platform/FontPublication.h"
#include "support/SessionBus.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv)
{
    // The binary doubles as a separate reader of published font lists: the
    // tests start it with the folder to read and compare what it prints.
    const QByteArray publishedFolder = qgetenv("TYPOSCOPE_TEST_PRINT_PUBLISHED");
    if (!publishedFolder.isEmpty()) {
        for (const QString &path : typoscope::readPublishedFonts(QFile::decodeName(publishedFolder))) {
            const QByteArray bytes = QFile::encodeName(path);
            std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
            std::fputc('\0', stdout);
        }
        return 0;
    }
    typoscope::test::TestEnvironment::setUp();
    typoscope::test::startPrivateSessionBus(typoscope::test::TestEnvironment::instance().root +
                                            QStringLiteral("/session-bus"));
    // The program's own application object, so exceptions take the program's path.
    typoscope::TyposcopeApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

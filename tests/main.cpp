#include "StartupFontsTest.h"
#include "app/Application.h"
#include "platform/FontPublication.h"
#include "platform/PathCodec.h"
#include "support/SessionBus.h"
#include "support/TestEnvironment.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The binary runs every test in one process, in any order. A test that makes
// the program end (QCoreApplication::exit with no main loop running) leaves
// every later exec() returning at once until the main loop runs, which the
// tests never start: later modal dialogs and waits would then pass or fail
// by accident. After each test a nested loop must still run; if it does not,
// the test is named, the state cleared by one turn of the main loop so the
// rest can run, and the binary fails.
class NestedLoopsStillRun : public testing::EmptyTestEventListener {
public:
    static inline bool s_anyEnded = false;

private:
    void OnTestEnd(const testing::TestInfo &test) override
    {
        if (nestedLoopRuns())
            return;
        s_anyEnded = true;
        std::fprintf(stderr, "[  FAILED  ] %s.%s ended the program's event loop; cleared for the next test\n",
                     test.test_suite_name(), test.name());
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        if (!nestedLoopRuns())
            std::fprintf(stderr, "[  NOTE    ] nested event loops still return at once\n");
    }

    static bool nestedLoopRuns()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&loop] { loop.exit(1); });
        return loop.exec() == 1;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // The binary doubles as a separate reader of published font lists: the
    // tests start it with the folder to read and compare what it prints.
    const QByteArray publishedFolder = qgetenv("TYPOSCOPE_TEST_PRINT_PUBLISHED");
    if (!publishedFolder.isEmpty()) {
        for (const QString &path : typoscope::readPublishedFonts(typoscope::decodePath(publishedFolder))) {
            const QByteArray bytes = typoscope::encodePath(path);
            std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
            std::fputc('\0', stdout);
        }
        return 0;
    }
    if (typoscope::test::isStartChild())
        return typoscope::test::runStartChild(argc, argv);
    typoscope::test::TestEnvironment::setUp();
    typoscope::test::startPrivateSessionBus(typoscope::test::TestEnvironment::instance().root +
                                            QStringLiteral("/session-bus"));
    // The program's own application object, so exceptions take the program's path.
    typoscope::TyposcopeApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NestedLoopsStillRun);
    const int result = RUN_ALL_TESTS();
    return NestedLoopsStillRun::s_anyEnded ? 1 : result;
}

#include "support/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    typoscope::test::TestEnvironment::setUp();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Typoscope"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

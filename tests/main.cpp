#include "app/Application.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    typoscope::test::TestEnvironment::setUp();
    // The program's own application object, so exceptions take the program's path.
    typoscope::TyposcopeApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

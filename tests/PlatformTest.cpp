#include "platform/linux/LinuxPlatform.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace typoscope;

TEST(PlatformFolders, FontsFolderIsThePrivateUserFontFolderAndExists)
{
    LinuxPlatform platform;
    EXPECT_EQ(platform.specialFolder(SpecialFolder::Fonts), test::TestEnvironment::instance().fontsFolder);
    EXPECT_TRUE(platform.directoryExists(platform.specialFolder(SpecialFolder::Fonts)));
}

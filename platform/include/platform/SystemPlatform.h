#pragma once
// The platform of the machine the program runs on; the program's entry makes
// one and hands it to everything else. Threading: user-interface thread only.

#include "platform/Platform.h"

#include <memory>

namespace typoscope {

std::unique_ptr<Platform> createSystemPlatform();

} // namespace typoscope

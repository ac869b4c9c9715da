#include "platform/FontServices.h"

namespace typoscope {

int pointsToPixels(int points)
{
    // MulDiv(points, 96, 72): rounds half away from zero, in 64 bits.
    const long long scaled = static_cast<long long>(points) * 96;
    return static_cast<int>(scaled >= 0 ? (scaled + 36) / 72 : (scaled - 36) / 72);
}

} // namespace typoscope

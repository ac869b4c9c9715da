#pragma once
// The toolkit's silent abort: a handler that has nothing to act on, or that
// refuses something, raises it; the application ignores it without a message.

#include <exception>

namespace typoscope {

struct SilentAbort : std::exception {
    const char *what() const noexcept override { return "operation aborted"; }
};

} // namespace typoscope

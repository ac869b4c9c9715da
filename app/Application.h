#pragma once
// The program entry: creates the application, the platform and the windows in
// their order, and runs the message loop.

namespace typoscope {
int runTyposcope(int argc, char **argv);
}

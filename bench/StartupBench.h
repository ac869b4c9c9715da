#pragma once
// The benchmark binary doubles as the child process the start-up benchmark
// times: started with the child flag, it builds the windows and reports.

namespace typoscope::bench {

bool isStartupChild(int argc, char **argv);
int runStartupChild(int argc, char **argv);

} // namespace typoscope::bench

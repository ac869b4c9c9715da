#pragma once
// The test binary doubles as one start of the program's font set-up, run by
// the start-up tests in a process of its own.

namespace typoscope::test {

bool isStartChild();
int runStartChild(int argc, char **argv);

} // namespace typoscope::test

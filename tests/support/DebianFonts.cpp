// Apart from TestEnvironment.cpp, which the benchmarks share without GoogleTest.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace typoscope::test {

QString debianFont(const QString &fileName)
{
    const QString path = findDebianFont(fileName);
    if (path.isEmpty())
        ADD_FAILURE() << fileName.toStdString() << " is missing: the package "
                      << debianFontPackage(fileName).toStdString()
                      << " is not installed (scripts/setup.sh installs it)";
    return path;
}

} // namespace typoscope::test

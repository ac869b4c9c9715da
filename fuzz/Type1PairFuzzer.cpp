// Feeds arbitrary bytes to the font layer as a Type 1 pair: the first two
// bytes (little-endian) give the metrics file's length, taken from the rest;
// what follows it is the outline file. Loaded as "x.pfm|x.pfb".
#include "FontLayerFuzz.h"

#include <algorithm>
#include <cstdint>

using namespace typoscope;
using namespace typoscope::fuzz;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startApplication();
    fontServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t rest = size - 2;
    const std::size_t metricsLength = std::min<std::size_t>(rest, data[0] | std::size_t(data[1]) << 8);
    const char *bytes = reinterpret_cast<const char *>(data) + 2;
    const QString metrics = privateFolder() + QStringLiteral("/Pair.pfm");
    const QString outlines = privateFolder() + QStringLiteral("/Pair.pfb");
    writeFile(metrics, QByteArray(bytes, qsizetype(metricsLength)));
    writeFile(outlines, QByteArray(bytes + metricsLength, qsizetype(rest - metricsLength)));
    exerciseResource(metrics + QLatin1Char('|') + outlines, outlines);
    QFile::remove(metrics);
    QFile::remove(outlines);
    return 0;
}

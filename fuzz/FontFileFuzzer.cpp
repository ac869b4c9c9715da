// Feeds arbitrary bytes to the font layer as one font file (.ttf, .otf or
// .ttc by the first byte), through load, describe, enumerate and draw.
#include "FontLayerFuzz.h"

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
    if (size == 0)
        return 0;
    static const char *const kExtensions[] = {".ttf", ".otf", ".ttc"};
    const QString path = privateFolder() + QStringLiteral("/Input") + QLatin1String(kExtensions[data[0] % 3]);
    writeFile(path, QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)));
    exerciseResource(path, path);
    QFile::remove(path);
    return 0;
}

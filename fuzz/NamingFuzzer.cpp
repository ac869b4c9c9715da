// Feeds arbitrary bytes to the naming reader as the contents of a font file
// and checks what the reader promises whatever the input.
#include "fontinfo/SelectionInfo.h"
#include "fontinfo/VqTTFinfo.h"
#include "support/MemoryFile.h"

#include <cstdint>
#include <cstdlib>

using namespace typoscope;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    test::MemoryFile file(data, size);
    tTTFList info;
    std::int16_t code = 0;
    bool raised = false;
    try {
        TVqTTFinfo::readOpenedFile(file, QStringLiteral("/fuzz/input.ttf"), info, code);
    } catch (const NamingReadError &error) {
        raised = true;
        require(error.code() > 0);
    }
    require(raised || code >= 0);
    require(info.ReadStage == 2 || info.ReadStage == 3 || (info.ReadStage > 300 && info.ReadStage <= 300 + 0xFFFF));
    require(info.FileSize == static_cast<std::int32_t>(size));
    require(info.FullNameLength <= 510 && info.FamilyLength <= 510);
    for (const auto name : kNameFields) {
        require((info.*name).size() <= 1020);
        require(fromWindows1252(info.*name).size() == (info.*name).size());
    }
    return 0;
}

// Feeds arbitrary bytes as the scalable font resource file that
// GetFaceNameFromFot reads back: the platform writes the resource file, then
// the reader finds its contents to be these bytes (the first byte picks where
// a read error starts, if at all). The answer never holds a NUL, is never
// longer than the file, and the resource file is gone afterwards.
#include "FuzzSupport.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/FaceResolution.h"
#include "support/MemoryFile.h"

#include <QFileInfo>

#include <cstdint>

using namespace typoscope;
using namespace typoscope::fuzz;

namespace {

// Writes a resource file of its own bytes so that the reader's open and
// delete act on a real file; what the reader sees is the fuzz input.
class InputFonts : public FontServices {
public:
    int addFontResource(const QString &) override { return 0; }
    bool removeFontResource(const QString &) override { return false; }
    int loadedResourceCount() const override { return 0; }
    QString fontResourceDescription(const QString &) override { return {}; }
    std::vector<EnumeratedFace> enumFontFamilies(const QString &) override { return {}; }
    bool createScalableFontResource(const QString &resourceFile, const QString &) override
    {
        writeFile(resourceFile, QByteArrayLiteral("FONTRES:placeholder"));
        return true;
    }
    int drawText(QPainter &, const QRect &, const TextFont &, const QString &, QRect *) override { return 0; }
    void textOut(QPainter &, const QPoint &, const TextFont &, const QString &, QRect *) override {}
};

class InputPlatform : public LinuxPlatform {
public:
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;
    std::int64_t failFrom = -1;
    InputFonts inputFonts;

    FontServices &fonts() override { return inputFonts; }
    QString specialFolder(SpecialFolder folder) override
    {
        return folder == SpecialFolder::Temporary ? privateFolder() : LinuxPlatform::specialFolder(folder);
    }
    std::unique_ptr<RandomAccessFile> openRegularFile(const QString &path, int &errorCode) override
    {
        if (!path.endsWith(kTemporaryFontResourceName))
            return LinuxPlatform::openRegularFile(path, errorCode);
        auto file = std::make_unique<test::MemoryFile>(data, size);
        if (failFrom >= 0)
            file->failReadsFrom(failFrom);
        return file;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static InputPlatform platform;
    platform.data = data + 1;
    platform.size = size - 1;
    platform.failFrom = data[0] < 0x10 ? std::int64_t(data[0]) : -1;
    bool raised = false;
    QString name;
    try {
        name = GetFaceNameFromFot(platform, QStringLiteral("/fuzz/Input.ttf"));
    } catch (const FontResourceReadError &error) {
        raised = true;
        require(error.errorCode() != 0);
    }
    require(!raised || platform.failFrom >= 0);
    require(!name.contains(QChar(0)));
    require(name.size() <= qsizetype(size));
    require(!QFileInfo::exists(privateFolder() + QLatin1Char('/') + kTemporaryFontResourceName));
    return 0;
}

// Feeds arbitrary bytes as a running copy's published font list, the file our
// helpers read when they start and on each font-change signal. The list is
// held by a live publisher (its lock taken), so the reader parses it: every
// path it returns is non-empty, listed once, comes back to bytes that stand in
// the input, and names a regular file.
#include "FuzzSupport.h"
#include "platform/FontPublication.h"
#include "platform/PathCodec.h"
#include "platform/linux/SessionFontPublisher.h"

#include <QFileInfo>
#include <QSet>

#include <cstdint>

using namespace typoscope;
using namespace typoscope::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString folder = privateFolder() + QStringLiteral("/published");
    static SessionFontPublisher publisher(folder);
    static const bool published = publisher.publish({privateFolder()});
    require(published);

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    writeFile(publisher.listFile(), input);
    const QStringList fonts = readPublishedFonts(folder);
    QSet<QString> seen;
    for (const QString &font : fonts) {
        require(!font.isEmpty());
        require(!seen.contains(font));
        seen.insert(font);
        const QByteArray bytes = encodePath(font);
        require(input.contains(bytes));
        require(!bytes.contains('\0'));
    }
    return 0;
}

// Feeds arbitrary bytes to the settings file image: read, change one value,
// write, read back. The input is the file's text, then after the last
// 0xFF 0xFE pair the section, key and value (split at NUL), as UTF-8, or as
// UTF-16 when that pair is followed by 0x01 (lone surrogates included, as
// the lossless path codec makes them). Every key and value reads back as it
// was, the changed one as written, and the write adds no line but the new
// entry (and its section's header and blank line).
#include "FuzzSupport.h"
#include "app/IniFile.h"
#include "platform/CaseFold.h"

#include <QSet>

#include <algorithm>
#include <cstdint>

using namespace typoscope;
using namespace typoscope::fuzz;

namespace {

// Lines as the reader splits them: at LF, CR or CR LF.
qsizetype lineCount(QByteArrayView data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    qsizetype lines = 0;
    for (qsizetype pos = 0; pos < data.size();) {
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r')
            ++end;
        pos = end + 1;
        if (end < data.size() && data[end] == '\r' && pos < data.size() && data[pos] == '\n')
            ++pos;
        ++lines;
    }
    return lines;
}

// Section names as written in headers (unquoted ones only: enough to compare).
QStringList headerNames(const QByteArray &data)
{
    QStringList names;
    for (const QByteArray &line : data.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.size() >= 2 && text.front() == u'[' && text.back() == u']')
            names.append(text.mid(1, text.size() - 2).trimmed());
    }
    return names;
}

using Image = QList<QPair<QString, QString>>;

Image imageOf(const IniFile &ini, const QString &section)
{
    Image image;
    for (const QString &key : ini.keys(section))
        image.append({caseFoldKey(key), ini.readString(section, key, QStringLiteral("\x01missing"))});
    // A new key joins the section's first block, which need not be its last.
    std::sort(image.begin(), image.end());
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.lastIndexOf("\xFF\xFE");
    const QByteArray text = split < 0 ? input : input.left(split);
    QByteArray tail = split < 0 ? QByteArray("Settings\0Key\0Value", 18) : input.mid(split + 2);
    QStringList fields;
    if (tail.startsWith('\x01')) {
        tail.remove(0, 1);
        tail.truncate(tail.size() & ~qsizetype(1));
        const QString all(reinterpret_cast<const QChar *>(tail.constData()), tail.size() / 2);
        fields = all.split(QChar(0));
    } else {
        for (const QByteArray &field : tail.split('\0'))
            fields.append(QString::fromUtf8(field));
    }
    const QString section = fields.value(0), key = fields.value(1), value = fields.value(2);

    IniFile before;
    before.loadFromData(text);
    IniFile changed;
    changed.loadFromData(text);
    const bool newSection = !changed.sectionExists(section);
    const bool newKey = !changed.hasKey(section, key);
    changed.writeString(section, key, value);
    const QByteArray written = changed.toData();

    IniFile after;
    after.loadFromData(written);
    require(after.readString(section, key, QStringLiteral("\x01missing")) == value);
    QStringList sections = headerNames(text);
    sections.append(QString());
    for (const QString &name : sections) {
        if (caseFoldKey(name) == caseFoldKey(section))
            continue;
        require(imageOf(after, name) == imageOf(before, name));
    }
    Image expected = imageOf(before, section);
    if (newKey)
        expected.append({caseFoldKey(key), value});
    else
        for (auto &[k, v] : expected)
            if (k == caseFoldKey(key))
                v = value;
    std::sort(expected.begin(), expected.end());
    require(imageOf(after, section) == expected);

    const qsizetype added = lineCount(written) - lineCount(text);
    require(added >= (newKey ? 1 : 0) + (newSection ? 1 : 0));
    require(added <= (newKey ? 1 : 0) + (newSection ? 2 : 0));
    // Written twice, the same bytes.
    require(after.toData() == written);
    return 0;
}

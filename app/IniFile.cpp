/*
 * Keeps an INI file as an editable image of its lines, so unchanged lines are written back byte
 * for byte. loadFromData splits the bytes into sections, and each entry remembers its original
 * line. Lookups go through m_sectionsByName, which maps a case-folded section name to every
 * section index with that name, and through each section's firstByKey, which maps a folded key to
 * its first entry. writeString changes an entry in place and clears its original, or inserts a new
 * entry; toData emits original lines where they exist and encodes the others; write refuses when
 * the file is marked read-only or was read only in part.
 */
#include "app/IniFile.h"

#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace typoscope {
namespace {

// Which part of a line a text is encoded for; keys have stricter quoting rules than section names
// and values.
enum class Field { Section, Key, Value };

// Case folding makes every lookup case-insensitive: "Main" and "MAIN" fold to the same name.
QString fold(const QString &name)
{
    return name.toCaseFolded();
}

// Control characters (tab, CR and LF among them) and the Unicode line and paragraph separators;
// any of them forces quoting.
bool breaksLines(QChar c)
{
    const auto category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// UTF-8 cannot hold a surrogate that is not half of a pair (the path codec
// keeps a name's invalid bytes as such), so it is written escaped.
bool isLoneSurrogate(const QString &text, qsizetype i)
{
    // A high surrogate at the end or before a non-low one is lone, as is a low surrogate at the
    // start or after a non-high one.
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

bool needsQuoting(const QString &text, Field field)
{
    // An empty key is written as "" because a line starting with "=" does not load as a value; an
    // empty section name or value is written bare.
    if (text.isEmpty())
        return field == Field::Key;
    // Leading or trailing spaces would be lost to trimmed() when the line is read back, and a
    // leading quote would be taken for quoting.
    if (text.front() == u'"' || text.front().isSpace() || text.back().isSpace())
        return true;
    // A key starting with "[", ";" or "#" would load as a header or a comment.
    if (field == Field::Key &&
        (text.front() == u'[' || text.front() == u';' || text.front() == u'#' || text.contains(u'=')))
        return true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (breaksLines(text[i]) || isLoneSurrogate(text, i))
            return true;
    }
    return false;
}

QString encodeField(const QString &text, Field field)
{
    if (!needsQuoting(text, field))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            // A key's "=" would end the key for readers that split at the first one.
            if (breaksLines(c) || isLoneSurrogate(text, i) || (field == Field::Key && c == u'='))
                out += QStringLiteral("\\u") + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString decodeField(const QString &text)
{
    // Only text wrapped in quotes is decoded. A bare value is returned as it is, so a backslash in
    // an unquoted value stays literal.
    if (text.size() < 2 || text.front() != u'"' || text.back() != u'"')
        return text;
    const QStringView inner = QStringView(text).mid(1, text.size() - 2);
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 >= inner.size()) {
            out += c;
            continue;
        }
        const QChar next = inner[i + 1];
        switch (next.unicode()) {
        case u'\\':
            out += u'\\';
            ++i;
            break;
        case u'"':
            out += u'"';
            ++i;
            break;
        case u'n':
            out += u'\n';
            ++i;
            break;
        case u'r':
            out += u'\r';
            ++i;
            break;
        case u't':
            out += u'\t';
            ++i;
            break;
        case u'u': {
            // With fewer than four characters left, or any that is neither a digit nor a–f, the
            // backslash is kept and the following characters pass through as plain text.
            const QStringView digits = inner.mid(i + 2, 4);
            const bool valid = digits.size() == 4 && std::all_of(digits.begin(), digits.end(), [](QChar d) {
                                   return d.isDigit() || (d.toLower() >= u'a' && d.toLower() <= u'f');
                               });
            if (valid) {
                out += QChar(digits.toUShort(nullptr, 16));
                // Skips the 'u' and the first three digits; the loop's ++i then passes the fourth.
                i += 5;
            } else {
                out += c;
            }
            break;
        }
        default:
            out += c; // unknown escape: keep the backslash
        }
    }
    return out;
}

bool isBlankLine(const QByteArray &line)
{
    return line.trimmed().isEmpty();
}

} // namespace

// Trims the text, then reads "0x" or "0X" plus hex digits as an unsigned 32-bit value, or else a
// signed decimal. A sign after "0x" is refused, and value is left unchanged on any failure.
// Examples: "0x10" → 16, " -7 " → -7, "0x" → false.
bool IniFile::parseInteger(const QString &text, int &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QStringView digits = QStringView(t).mid(2);
        if (digits.isEmpty() || digits.front() == u'+' || digits.front() == u'-')
            return false;
        const uint raw = digits.toUInt(&ok, 16);
        if (!ok)
            return false;
        value = static_cast<int>(raw); // 0xFFFFFFFF reads as -1, as 32-bit readers do
        return true;
    }
    const int parsed = t.toInt(&ok, 10);
    if (!ok)
        return false;
    value = parsed;
    return true;
}

bool IniFile::isMarkedReadOnly(const QString &fileName)
{
    const QFileInfo info(fileName);
    // A missing file is not read-only, so write may create it.
    if (!info.exists())
        return false;
    // No write bit at all marks the file read-only even for an all-powerful
    // user; otherwise what counts is whether we may write it.
    const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !(info.permissions() & anyWrite) || !info.isWritable();
}

void IniFile::clear()
{
    m_sections.clear();
    m_sectionsByName.clear();
    m_complete = true;
    m_incompleteReason.clear();
    m_hadByteOrderMark = false;
}

bool IniFile::load(const QString &fileName)
{
    // A load starts from a cleared image, so a failed load leaves it empty. A missing path that is
    // not a dangling symlink counts as an empty, complete file; a dangling symlink fails below as
    // not a regular file.
    clear();
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(fileName);
    // Only a regular file is opened: a FIFO would block, a folder cannot be read.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        m_complete = false;
        m_incompleteReason = info.isFile() ? QStringLiteral("it cannot be read: ") + file.errorString()
                                           : QStringLiteral("it is not a regular file");
        return false;
    }
    // Read what the file holds, not the limit: a buffer of the limit's size
    // costs more than reading a settings file of a few kilobytes.
    QByteArray data;
    bool complete = true;
    // Starts from the reported size, clamped to the limit, and asks for at least 4096 bytes per
    // read. After each read the expected size grows to 4096 past what is held, so a file that
    // reports size 0 or keeps growing is still read to its end or to the limit. A 10-byte file
    // asks for 4096, gets 10, asks again and gets 0.
    qint64 expected = std::clamp<qint64>(file.size(), 0, kMaxFileSize);
    while (data.size() < kMaxFileSize) {
        const qint64 chunk =
            std::min<qint64>(kMaxFileSize - data.size(), std::max<qint64>(expected - data.size(), 4096));
        const qsizetype before = data.size();
        data.resize(before + qsizetype(chunk));
        const qint64 got = file.read(data.data() + before, chunk);
        // The buffer shrinks back to what was read; a negative result means an error and marks the
        // image incomplete.
        data.resize(before + qsizetype(std::max<qint64>(got, 0)));
        if (got < 0)
            complete = false;
        if (got <= 0)
            break;
        expected = std::max<qint64>(expected, data.size() + 4096);
    }
    // Filling the limit exactly counts as complete only if no further byte can be read.
    if (complete && data.size() == kMaxFileSize) {
        char probe;
        complete = file.read(&probe, 1) == 0;
    }
    if (!complete) {
        // Keep whole lines only; the image is never written back.
        const qsizetype lastBreak = std::max(data.lastIndexOf('\n'), data.lastIndexOf('\r'));
        // When there is no line break at all, nothing is kept.
        data.truncate(lastBreak < 0 ? 0 : lastBreak + 1);
    }
    loadFromData(data);
    // Set after loadFromData, whose own clear() would reset it to complete.
    m_complete = complete;
    if (!complete)
        m_incompleteReason = file.error() == QFileDevice::NoError
                                 ? QStringLiteral("it is larger than %1 MB, so it was read only in part")
                                       .arg(kMaxFileSize / (1024 * 1024))
                                 : QStringLiteral("it could not be read whole: ") + file.errorString();
    return complete;
}

// Splits at LF, CR or CRLF. Each line is decoded as UTF-8 and trimmed for parsing, while its raw
// bytes are kept for writing back. Lines before the first header go into one headerless section. A
// line is a value when it is not a comment, does not start with "[", and has an "=" after at least
// one character.
void IniFile::loadFromData(const QByteArray &data)
{
    clear();
    qsizetype pos = 0;
    if (data.startsWith("\xEF\xBB\xBF")) {
        m_hadByteOrderMark = true;
        pos = 3;
    }
    Section *current = nullptr;
    const qsizetype size = data.size();
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        const QByteArray line = data.mid(pos, end - pos);
        // CRLF is one break, and so is a lone CR or LF, so "a\r\rb" yields an empty line between a
        // and b.
        pos = end + 1;
        if (end < size && data[end] == '\r' && pos < size && data[pos] == '\n')
            ++pos;

        const QString text = QString::fromUtf8(line).trimmed();
        // The brackets and the spaces inside them are stripped, so "[ Fonts ]" names the section
        // "Fonts".
        if (!text.isEmpty() && text.front() == u'[' && text.back() == u']') {
            Section section;
            section.name = decodeField(text.mid(1, text.size() - 2).trimmed());
            section.originalHeader = line;
            m_sections.push_back(std::move(section));
            current = &m_sections.back();
            continue;
        }
        if (!current) {
            Section lead;
            lead.headerless = true;
            m_sections.push_back(std::move(lead));
            current = &m_sections.back();
        }
        Entry entry;
        entry.original = line;
        const qsizetype equals = text.indexOf(u'=');
        const bool comment = !text.isEmpty() && (text.front() == u';' || text.front() == u'#');
        // A line starting with "[" but not ending in "]" is kept as text, never taken as a key.
        if (equals > 0 && !comment && text.front() != u'[') {
            entry.isValue = true;
            entry.key = decodeField(text.left(equals).trimmed());
            entry.value = decodeField(text.mid(equals + 1).trimmed());
            const QString folded = fold(entry.key);
            // Later duplicates of a key stay in the entries and are written back, but every read
            // finds the first one.
            if (!current->firstByKey.contains(folded))
                current->firstByKey.insert(folded, static_cast<qsizetype>(current->entries.size()));
        }
        current->entries.push_back(std::move(entry));
    }
    rebuildSectionIndex();
}

// Lists every section index per folded name, in file order, so a name repeated in the file maps to
// several sections. Headerless sections are never indexed.
void IniFile::rebuildSectionIndex()
{
    m_sectionsByName.clear();
    for (qsizetype i = 0; i < static_cast<qsizetype>(m_sections.size()); ++i) {
        if (!m_sections[i].headerless)
            m_sectionsByName[fold(m_sections[i].name)].push_back(i);
    }
}

// Every line ends in LF, whatever its original ending. A section with no original header gets a
// blank line before it, unless it comes first or the previous line is already blank.
QByteArray IniFile::toData() const
{
    QByteArray out;
    if (m_hadByteOrderMark)
        out += "\xEF\xBB\xBF";
    bool lastLineBlank = true;
    auto put = [&](const QByteArray &line) {
        out += line;
        out += '\n';
        lastLineBlank = isBlankLine(line);
    };
    for (const Section &section : m_sections) {
        if (!section.headerless) {
            if (section.originalHeader.isEmpty()) {
                if (!lastLineBlank)
                    put(QByteArray());
                put("[" + encodeField(section.name, Field::Section).toUtf8() + "]");
            } else {
                put(section.originalHeader);
            }
        }
        for (const Entry &entry : section.entries) {
            // Comments, blank lines and unchanged values go out as read; a value changed or added
            // since loading is encoded anew.
            if (!entry.isValue || !entry.original.isEmpty())
                put(entry.original);
            else
                put((encodeField(entry.key, Field::Key) + u'=' + encodeField(entry.value, Field::Value)).toUtf8());
        }
    }
    return out;
}

// Checks run in order: a read-only file fails with an empty reason, then an incomplete load gives
// the load's reason, then a non-regular file fails, and then the parent folder is created if it is
// missing.
bool IniFile::write(const QString &fileName, QString *whyNot) const
{
    const auto fail = [whyNot](const QString &reason) {
        if (whyNot)
            *whyNot = reason;
        return false;
    };
    if (isMarkedReadOnly(fileName))
        return fail(QString());
    if (!m_complete)
        return fail(m_incompleteReason);
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("it is not a regular file"));
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("the folder %1 cannot be created").arg(info.absolutePath()));
    const QString error = replaceFileContents(fileName, toData());
    // Succeeds only on an empty error text; any other text becomes the reason and false is
    // returned.
    return error.isEmpty() || fail(error);
}

// Searches every section of that name in file order and returns the first match, so a key in an
// earlier duplicate section hides the same key in a later one.
const IniFile::Entry *IniFile::find(const QString &section, const QString &key) const
{
    const auto sections = m_sectionsByName.constFind(fold(section));
    if (sections == m_sectionsByName.cend())
        return nullptr;
    const QString foldedKey = fold(key);
    for (const qsizetype index : *sections) {
        const Section &s = m_sections[index];
        const auto hit = s.firstByKey.constFind(foldedKey);
        if (hit != s.firstByKey.cend())
            return &s.entries[*hit];
    }
    return nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Entry *entry = find(section, key);
    return entry ? entry->value : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Entry *entry = find(section, key);
    int value = 0;
    // An unparsable value falls back to the default, just as a missing key does.
    return entry && parseInteger(entry->value, value) ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any non-zero integer reads as true; a value such as "abc" gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return find(section, key) != nullptr;
}

IniFile::Section &IniFile::sectionForWriting(const QString &section)
{
    // Returns the first section of that name. Otherwise it appends one with an empty original
    // header, which toData writes out as a new header line.
    const auto sections = m_sectionsByName.constFind(fold(section));
    if (sections != m_sectionsByName.cend())
        return m_sections[sections->front()];
    Section added;
    added.name = section;
    m_sections.push_back(std::move(added));
    m_sectionsByName[fold(section)].push_back(static_cast<qsizetype>(m_sections.size()) - 1);
    return m_sections.back();
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (const Entry *found = find(section, key)) {
        // find is const, but its entry lives in m_sections, which this method may change. The
        // original line is cleared only when the value differs, so an unchanged line keeps its
        // bytes, spacing and quoting.
        auto *entry = const_cast<Entry *>(found);
        if (entry->value != value) {
            entry->value = value;
            entry->original.clear();
        }
        return;
    }
    Section &s = sectionForWriting(section);
    // After the section's last non-blank line, so the blank line before the
    // next header stays where it was. Only blank lines follow, none indexed.
    qsizetype at = static_cast<qsizetype>(s.entries.size());
    while (at > 0 && !s.entries[at - 1].isValue && isBlankLine(s.entries[at - 1].original))
        --at;
    Entry entry;
    entry.isValue = true;
    entry.key = key;
    entry.value = value;
    // With entries [a=1, blank, blank], the new key goes in at index 1, before both blanks.
    s.entries.insert(s.entries.begin() + at, std::move(entry));
    s.firstByKey.insert(fold(key), at);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::keys(const QString &section) const
{
    // Gathers the keys of all same-named sections in order, once per folded key, spelled as at
    // their first occurrence.
    QStringList result;
    const auto sections = m_sectionsByName.constFind(fold(section));
    if (sections == m_sectionsByName.cend())
        return result;
    QSet<QString> seen;
    for (const qsizetype index : *sections) {
        for (const Entry &entry : m_sections[index].entries) {
            if (!entry.isValue)
                continue;
            const QString folded = fold(entry.key);
            if (!seen.contains(folded)) {
                seen.insert(folded);
                result.append(entry.key);
            }
        }
    }
    return result;
}

bool IniFile::sectionExists(const QString &section) const
{
    return m_sectionsByName.contains(fold(section));
}

void IniFile::eraseSection(const QString &section)
{
    // Removes every section whose name folds to the same text, but never the headerless lead. The
    // index is rebuilt because the positions shift.
    const QString folded = fold(section);
    std::erase_if(m_sections, [&](const Section &s) { return !s.headerless && fold(s.name) == folded; });
    rebuildSectionIndex();
}

} // namespace typoscope

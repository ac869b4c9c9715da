#pragma once
// An INI file held whole in memory and written back whole. Section and key
// names compare case-insensitively; lines the program does not understand
// (comments, garbage, anything not "key=value") are kept and written back
// byte for byte, as is every line the program did not change.
// Threading: one owner at a time.
//
// Text is UTF-8. Keys and values are read with surrounding blanks trimmed.
// Escaping: a name or value that would not read back whole as written is put
// in double quotes with backslash escapes (\\ \" \n \r \t \uXXXX). That is a
// value holding a control character, a line separator or a surrogate that is
// not half of a pair (escaped as \uXXXX), one with leading or
// trailing blanks, or one starting with a double quote; for keys also an empty
// key, a key holding "=" (written \u003D inside the quotes) or starting with
// "[", ";" or "#". Every other name and value is written exactly as it is, so
// plain values stay readable by any INI reader. On read, a field that starts
// and ends with a double quote is unquoted; an unknown escape stays literal.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace typoscope {

class IniFile {
public:
    // Files beyond this size are read only up to it and never written back,
    // so the part past the limit is not lost.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    // Replaces the image with the file's contents; a missing file gives an
    // empty image. False when the file exists but could not be read whole:
    // the image then holds what could be read and write() refuses to run.
    bool load(const QString &fileName);
    // Replaces the image with parsed text (no file involved).
    void loadFromData(const QByteArray &data);
    void clear();

    // Replaces the file atomically (temporary file in the same folder, then
    // rename), keeping its permissions and creating missing folders. Does
    // nothing and returns false when the file is marked read-only, when the
    // image was loaded incompletely, or when the write fails. whyNot then
    // receives the reason in words, except for a read-only file, which is
    // loaded but never written by rule.
    bool write(const QString &fileName, QString *whyNot = nullptr) const;
    QByteArray toData() const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Decimal, or hexadecimal with "0x"; anything else gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // Read as an integer: non-zero is true.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    bool hasKey(const QString &section, const QString &key) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value); // "1" / "0"

    // Distinct key names of a section, in file order.
    QStringList keys(const QString &section) const;
    bool sectionExists(const QString &section) const;
    void eraseSection(const QString &section);

    // False after a load that could not read the whole file.
    bool isComplete() const { return m_complete; }

    // The shared integer rule: decimal with an optional sign, or "0x" hex
    // (32 bits, as a signed value); surrounding blanks allowed.
    static bool parseInteger(const QString &text, int &value);
    static bool isMarkedReadOnly(const QString &fileName);

private:
    struct Entry {
        bool isValue = false; // false: blank, comment or a line we keep verbatim
        QString key;
        QString value;
        QByteArray original; // the line as read; empty once changed
    };
    struct Section {
        QString name;
        bool headerless = false; // the lines before the first header
        QByteArray originalHeader;
        std::vector<Entry> entries;
        QHash<QString, qsizetype> firstByKey; // case-folded key -> entry index
    };

    const Entry *find(const QString &section, const QString &key) const;
    Section &sectionForWriting(const QString &section);
    void rebuildSectionIndex();

    std::vector<Section> m_sections;
    QHash<QString, std::vector<qsizetype>> m_sectionsByName; // case-folded
    bool m_complete = true;
    QString m_incompleteReason;
    bool m_hadByteOrderMark = false;
};

} // namespace typoscope

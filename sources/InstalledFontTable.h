#pragma once
// The snapshot of the system font key: `InstalledFontNames` (value names) and
// `InstalledFontFiles` (their text data), with the name test and the file
// test. Both tests ignore letter case and answer from an index rebuilt at each
// load, so a classification per painted entry costs a few hash look-ups
// whatever the size of the table. The main window owns one for its lifetime.
// Threading: user-interface thread only.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace typoscope {

class Platform;

class InstalledFontTable {
public:
    explicit InstalledFontTable(Platform &platform) : m_platform(platform) {}

    // (Re)reads the system font key of the platform's version record into
    // both lists, replacing them. A key that does not open leaves both empty.
    void LoadInstalledFontTable();

    // Value names in registry enumeration order, duplicates kept.
    const QStringList &InstalledFontNames() const { return m_names; }
    // The text data of those values in the same order. A value whose data is
    // not text contributes nothing, so this list can be the shorter one.
    const QStringList &InstalledFontFiles() const { return m_files; }

    // Whole-string matches without regard to letter case (Unicode case folding,
    // the same that QString::compare(..., Qt::CaseInsensitive) applies).
    bool hasName(QStringView text) const;
    bool hasFile(QStringView text) const;
    // For callers that already hold a key made by caseFoldKey().
    bool hasNameKey(const QString &foldedText) const { return m_nameKeys.contains(foldedText); }

    // Replaces the lists directly; for the benchmarks and tests that need a
    // table of a chosen size without a registry behind it.
    void assign(const QStringList &names, const QStringList &files);

    // Changes whenever the lists are replaced, so drawings that depend on
    // them can tell they are out of date.
    int version() const { return m_version; }

private:
    void rebuildIndex();

    Platform &m_platform;
    QStringList m_names;
    QStringList m_files;
    QSet<QString> m_nameKeys;
    QSet<QString> m_fileKeys;
    int m_version = 0;
};

} // namespace typoscope

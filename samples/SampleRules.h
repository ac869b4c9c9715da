#pragma once
// The rules of one sample entry that need no window: its measured height,
// label text and colour, sample text, and the Type 1 load name.
// Threading: any; pure functions.

#include <QColor>
#include <QString>

namespace typoscope {

class Platform;

inline constexpr int kNominalItemHeight = 15;
// Rows never grow past this, so thousands of huge samples cannot overflow the
// list's pixel positions.
inline constexpr int kMaxItemHeight = 16384;

// size * (3.2 - 0.009 * size) rounded half to even; at least 1.
int measureItemHeight(int sampleSize);
// The sample's pixel height for a size in points of either sign. Sizes beyond
// kMaxSamplePoints draw as that size: any stored integer draws a sample.
inline constexpr int kMaxSamplePoints = 100000;
int samplePixelHeight(int sampleSize);
// The height a drawn entry takes: h + nominal height + 7, within bounds.
int drawnItemHeight(int drawnTextHeight);

// The parts of an entry's path.
struct EntryParts {
    QString ext;  // from the last dot, upper-cased
    QString name; // the file name as written
    QString dir;  // the folder, without a trailing separator (the root stays "/")
};
EntryParts entryParts(const QString &path);

QString labelText(const EntryParts &parts, const QString &description, const QString &face, const QString &family,
                  const QString &status);

namespace colors {
inline const QColor kSelectedBackground(181, 205, 223);
inline const QColor kSelectedText(255, 255, 255);
inline const QColor kInstalledAlready(255, 0, 0);
inline const QColor kInstalledSystemElsewhere(255, 0, 255);
inline const QColor kInstalledSystemInFonts(0, 0, 128);
inline const QColor kWarning(255, 0, 0);
} // namespace colors

// status is "   " + the classification.
QColor labelColor(const QString &status, bool dirIsFontsFolder, bool selected, const QColor &listText);

QString sampleLineText(bool fontNamesChecked, const QString &sampleText, const QString &description,
                       const QString &face);

// ".PFM" entries load as "<pfm>|<folder>/<BASE>PFB": the outline beside the
// metrics file, else in the parent folder; the partner's name is looked up
// without regard to letter case and used as found on disk.
QString type1LoadName(Platform &platform, const QString &path);
QString type1PartnerLabel(const EntryParts &parts);

} // namespace typoscope

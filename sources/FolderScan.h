#pragma once
// The folder scan that fills the samples list: one font entry (a full path)
// per accepted file directly inside a folder, in enumeration order. It looks
// at names only and never opens a file. Threading: user-interface thread.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace typoscope {

class Platform;

// ".TTF", ".PFM", ".OTF", ".TTC" after ASCII upper-casing, taken from the last
// dot of the name (so "a.ttf.bak" and "TTF" are refused).
bool isAcceptedFontFileName(QByteArrayView encodedName);
bool isAcceptedFontFileName(const QString &name);

// The extension of a path's file name from its last dot, upper-cased in ASCII;
// empty when the name has no dot.
QString upperExtension(const QString &path);

// Appends an entry for each accepted file in folder; an unreadable folder adds nothing.
void ScanFontFolder(Platform &platform, const QString &folder, QStringList &results);

// The status bar and caption texts of one scan.
QString folderScanStatusText(const QString &folder, qsizetype count);
QString folderScanCaption(const QString &folder, qsizetype count);

} // namespace typoscope

#pragma once
// The texts the main window shows after a click on the samples list: the
// status line of the clicked entry and the info panel's naming lines.
// Threading: user-interface thread.

#include <QByteArrayView>
#include <QString>

namespace typoscope {

class Platform;
class TVqTTFinfo;

// What lbinfo shows when there are no names to show.
QString installHintText();

struct SelectionInfo {
    QString text;            // for lbinfo; lines joined by "\r\n"
    bool namesShown = false; // true when the naming lines replaced the install hint
};

// Reads the naming strings of the file at path and composes the panel's text.
// Missing files, ".pfm" entries, reader error codes and reader exceptions all
// give the install hint, silently.
SelectionInfo selectionInfoFor(const QString &path, Platform &platform, TVqTTFinfo &TTFinfo);

// "path   3 of 120" for the entry at the 0-based index of a list of count.
QString entryPositionText(const QString &path, int index, int count);

// The naming reader's 8-bit strings are Windows-1252 text.
QString fromWindows1252(QByteArrayView bytes);

} // namespace typoscope

#pragma once
// The font-change broadcast as the Linux session sees it. Each running copy of
// the program publishes the font files it made available to other programs
// (never the files a paint loads for a moment) in a small list file of its
// own, and announces each change with a D-Bus signal on the session bus. Our
// helper programs read the merged lists when they start and again on the
// signal. Threading: any thread; no state of its own.

#include <QString>
#include <QStringList>

namespace typoscope {

// The notification: a signal without arguments; read the lists on receipt.
inline const QString kFontChangeObjectPath = QStringLiteral("/org/korvanta/Typoscope");
inline const QString kFontChangeInterface = QStringLiteral("org.korvanta.Typoscope.Fonts");
inline const QString kFontChangeSignal = QStringLiteral("FontChange");

// "$XDG_RUNTIME_DIR/typoscope", or "$XDG_CACHE_HOME/typoscope" (default
// ~/.cache/typoscope) where the runtime folder is unset.
QString fontPublicationFolder();

// The fonts every running copy publishes, merged: each path once, in the
// order of the copies' list files, and only paths that still name a regular
// file. Lists of copies that ended without removing them (a crash) are
// ignored and removed.
QStringList readPublishedFonts(const QString &folder = fontPublicationFolder());

} // namespace typoscope

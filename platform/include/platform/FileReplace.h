#pragma once
// Replacing a small file whole, so a crash or a kill leaves the old or the new
// contents and never half of them; and removing what a killed run left. The
// temporary sits beside the file as "<name>.typoscope-" + six random letters
// or digits: a name no other program and no user's own copy ("<name>.backup")
// shares, so the clean-up can tell exactly what is ours. Threading: any
// thread, one writer per file.

#include <QByteArrayView>
#include <QString>

#include <chrono>

namespace typoscope {

inline constexpr char kTemporaryTag[] = ".typoscope-";
inline constexpr int kTemporaryRandomLength = 6;

// Writes bytes to a new temporary beside path, syncs it and renames it over
// path; an existing file's permission bits are kept, a new file gets the
// usual ones (0666 less the umask). The folder must exist. Returns an empty
// string, or what failed in words (with the system's reason) and leaves no
// temporary behind.
QString replaceFileContents(const QString &path, QByteArrayView bytes);

// Creates a temporary beside path holding a copy of path's contents (empty
// when path is missing) for a writer that edits it in place before
// replaceWithTemporary(); returns its path, or empty (with why) on failure.
QString makeTemporaryCopy(const QString &path, QString *why = nullptr);
// Syncs the temporary and renames it over path; on failure removes it.
QString replaceWithTemporary(const QString &temporary, const QString &path);

// Removes, in path's folder, the temporaries of path ("<name>.typoscope-XXXXXX",
// and names another writer made from such a temporary by appending "." and
// more) last changed at least minimumAge ago: younger ones may belong to a
// second running copy. Returns how many it removed.
int removeStaleTemporaries(const QString &path, std::chrono::seconds minimumAge);

// The age after which a temporary can only be a killed run's.
inline constexpr std::chrono::seconds kStaleTemporaryAge{10 * 60};

} // namespace typoscope

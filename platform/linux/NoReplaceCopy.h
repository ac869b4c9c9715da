#pragma once
// The copy that never replaces an existing file and never leaves part of one:
// the contents go to a temporary beside the target, which is then linked to
// the target's name (link refuses an existing name, atomically). File systems
// without hard links (FAT, exFAT) refuse the link: there renameat2 with
// RENAME_NOREPLACE places it; where that is refused too, the target is
// created exclusively and written in place, and removed again if the writing
// fails. Threading: any thread.

#include <QString>

namespace typoscope {

enum class NoReplaceStep { HardLink, RenameNoReplace, ExclusiveCreate };

// firstStep lets tests start where a file system without links would.
// Returns 0, or the system's error code (EEXIST when the target exists).
int copyFileNoReplace(const QString &from, const QString &to, NoReplaceStep firstStep = NoReplaceStep::HardLink);

} // namespace typoscope

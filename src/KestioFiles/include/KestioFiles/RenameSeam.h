#pragma once

// Seams for tests only. One replaces the renameat2 call of the exclusive renames and folder
// moves so their fallbacks can be driven on a file system that supports RENAME_NOREPLACE. Set it
// before the code under test runs and restore it afterwards (pass nullptr for the real
// call); it is not synchronized.
#include <string>

namespace kestio::files::detail {

using Renameat2Function = int (*)(int, const char *, int, const char *, unsigned int);

void setRenameat2ForTesting(Renameat2Function function);

// renameat2, or the function set above: every exclusive rename and folder move goes through it.
int callRenameat2(int from, const char *fromName, int to, const char *toName, unsigned flags);

// renameat2(RENAME_NOREPLACE) through the seam: true when renamed, false when the file
// system refuses the flag (EINVAL, ENOSYS) and the caller must fall back; any other failure
// throws.
bool renameNoReplace(int fromDirectory,
                     const std::string &fromName,
                     int toDirectory,
                     const std::string &toName);

// Called by publishExclusiveAt between its check of the temporary name and the link, so a
// test can swap the name at the worst moment; nullptr for none.
using PublishHook = void (*)();
void setBeforePublishLinkForTesting(PublishHook hook);

// Makes createUnnamedAt answer as a file system without O_TMPFILE does, so the named
// fallback can be driven where unnamed files work.
void setUnnamedFilesRefusedForTesting(bool refused);

} // namespace kestio::files::detail

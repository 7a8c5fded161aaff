#pragma once

// A seam for tests only: replaces the renameat2 call of the exclusive renames and folder moves so
// their fallbacks can be driven on a file system that supports RENAME_NOREPLACE. Set it
// before the code under test runs and restore it afterwards (pass nullptr for the real
// call); it is not synchronized.
namespace kestio::files::detail {

using Renameat2Function = int (*)(int, const char *, int, const char *, unsigned int);

void setRenameat2ForTesting(Renameat2Function function);

// renameat2, or the function set above: every exclusive rename and folder move goes through it.
int callRenameat2(int from, const char *fromName, int to, const char *toName, unsigned flags);

} // namespace kestio::files::detail

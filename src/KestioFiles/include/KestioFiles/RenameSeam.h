#pragma once

// A seam for tests only: replaces the renameat2 call of renameExclusiveAt so the link and
// unlink fallback can be driven on a file system that supports RENAME_NOREPLACE. Set it
// before the code under test runs and restore it afterwards (pass nullptr for the real
// call); it is not synchronized.
namespace kestio::files::detail {

using Renameat2Function = int (*)(int, const char *, int, const char *, unsigned int);

void setRenameat2ForTesting(Renameat2Function function);

} // namespace kestio::files::detail

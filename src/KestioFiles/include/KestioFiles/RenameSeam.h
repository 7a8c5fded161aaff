#pragma once

// A seam for tests only: replaces the renameat2 call of renameExclusiveAt and exchangeAt so
// the fallbacks can be driven on a file system that supports RENAME_NOREPLACE and
// RENAME_EXCHANGE, and so a test can act between a caller's check and its rename. Set it
// before the code under test runs and restore it afterwards (pass nullptr for the real
// call); it is not synchronized.
namespace kestio::files::detail {

using Renameat2Function = int (*)(int, const char *, int, const char *, unsigned int);

void setRenameat2ForTesting(Renameat2Function function);

} // namespace kestio::files::detail

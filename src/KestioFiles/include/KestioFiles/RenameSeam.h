#pragma once

// Seams for tests only: one replaces the renameat2 call of renameExclusiveAt so the link and
// unlink fallback can be driven on a file system that supports RENAME_NOREPLACE. Set it
// before the code under test runs and restore it afterwards (pass nullptr for the real
// call); it is not synchronized.
namespace kestio::files::detail {

using Renameat2Function = int (*)(int, const char *, int, const char *, unsigned int);

void setRenameat2ForTesting(Renameat2Function function);

// Called by publishExclusiveAt between its check of the temporary name and the link, so a
// test can swap the name at the worst moment; nullptr for none.
using PublishHook = void (*)();
void setBeforePublishLinkForTesting(PublishHook hook);

} // namespace kestio::files::detail

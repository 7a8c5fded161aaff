#pragma once

#include <string_view>

namespace kestio {

// The order people expect of names in lists (catalog titles, music tracks, recordings):
// the user's locale, case-insensitive, with digit runs compared as numbers ("Track 2"
// before "Track 10"). Under the C or POSIX locale, where Qt's collator compares plainly,
// English rules are used instead. Negative, zero or positive like strcmp; zero only for
// names that collate equal, so callers break ties themselves. UTF-8 in; any thread.
int localizedStandardCompare(std::string_view left, std::string_view right);

} // namespace kestio

#pragma once

namespace kestio::StudioStyle::detail {

// The one "effective dark" value; only StudioTheme::apply() sets it.
void setDark(bool dark);

} // namespace kestio::StudioStyle::detail

#pragma once

namespace kestio::x11 {

// Whether a compositing manager runs on the default screen of $DISPLAY: some client owns
// the selection _NET_WM_CM_S<screen>. Only then do translucent windows and window opacity
// show. False without an X server. Main thread (it uses the thread's connection).
bool compositingManagerRunning();

} // namespace kestio::x11

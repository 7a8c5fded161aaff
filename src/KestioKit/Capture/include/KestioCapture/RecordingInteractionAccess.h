#pragma once

#include <functional>

// The studio's one place for checking and asking for the two permissions of interaction
// recording. On X11 the keyboard is observable when the server offers XInput 2.1 (raw
// events, also during other clients' grabs); accessibility is granted when the
// accessibility bus answers and reports itself enabled. Asking enables the bus (never the
// screen-reader flag); programs started before may need a restart to show their tree.
// Stateless; any thread (each call opens its own connections).
namespace kestio::RecordingInteractionAccess {

bool canObserveKeyboard();
bool hasAccessibilityAccess();
// Nothing to ask for on X11: answers canObserveKeyboard.
bool requestKeyboardAccess();
// Sets the bus's IsEnabled and checks again.
bool requestAccessibilityAccess();

// The two functions handed to the studio: prompt true asks, false only checks.
std::function<bool(bool prompt)> keyboardPermission();
std::function<bool(bool prompt)> accessibilityPermission();

} // namespace kestio::RecordingInteractionAccess

// What each backend gives the layer's neutral core, beside the classes' own methods. Only the
// layer includes this.
#pragma once

namespace platform {

// Makes the UI thread's message loop run DrainUiQueue soon; false when there is no loop to
// wake yet. Callable from any thread; one wake-up may serve many calls.
bool WakeUiThread();

// At exit, before the windows go: what the program put on the clipboard is handed to whoever
// keeps it once the program has gone (the desktop's clipboard manager), where the system needs
// that done. REQUIRES: the UI thread.
void KeepClipboardAfterExit();

}  // namespace platform

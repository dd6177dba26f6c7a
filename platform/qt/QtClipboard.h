// The clipboard's last hand-off, for the application's shutdown.
#pragma once

namespace platform {
// When the program owns the clipboard, hands its contents to the desktop's clipboard manager
// (the freedesktop CLIPBOARD_MANAGER protocol, on X11), so that a copied digest can still be
// pasted once the program has gone. Waits for the manager's answer, a few seconds at most,
// while the message loop answers its requests; does nothing without X11, without a manager,
// or when another program owns the clipboard. UI thread only; the message loop has ended.
void HandClipboardToManager();
}  // namespace platform

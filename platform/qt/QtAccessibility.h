// What a screen reader is told of the windows: each form as a window, and a name for each
// control that shows no caption of its own.
#pragma once

class TComponent;

namespace platform {

// Has each form's window reported as a window (Qt reports a plain top-level widget as a
// client area). Once, before the first form is made. REQUIRES: the UI thread.
void InstallAccessibility();

// For each edit box, memo and progress bar that owner holds: the label beside it (same
// parent, same row, to its left, the nearest) becomes its buddy and gives it its name,
// without a trailing colon; without such a label, the title of the group box it sits in.
// What neither names is named by the program (TControl::SetAccessibleName). Visible texts
// are left as they are. REQUIRES: the UI thread,
// every control of owner created and placed.
void NameCaptionlessControls(const TComponent& owner);

}  // namespace platform

// The screen object: the cursor over the whole application.
// What each backend defines of it is listed, with its contract, in platform/Backend.h.
#pragma once

#include <atomic>

#include "platform/Classes.h"

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crAppStart = -19;

class TScreen : public TComponent {
 public:
  TScreen() : TComponent(nullptr) {}
  TCursor Cursor() const { return cursor_.load(); }
  // The cursor over the whole application. Callable from any thread (carried, in order).
  void SetCursor(TCursor cursor);

 private:
  void ApplyCursor(TCursor cursor);  // the backend's
  std::atomic<TCursor> cursor_{crDefault};
  bool override_active_ = false;
};

extern TScreen* Screen;

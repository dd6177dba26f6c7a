// What the standard controls do whatever the backend: reading their layout properties,
// carrying setters to the UI thread and the progress bar's counters. The widgets themselves
// are the backend's.
#include "platform/Controls.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "platform/Forms.h"
#include "platform/LayoutValues.h"
#include "platform/UiThread.h"

using platform::LayoutProperty;

// ---- TControl

TControl::TControl(TComponent* Owner)
    : TComponent(Owner), alive_(std::make_shared<std::atomic<bool>>(true)) {}

// Every edge is stored before ApplyBounds runs, so the backend gets the whole new rectangle at
// once rather than one edge at a time.
void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  ApplyBounds();
}

void TControl::RunOnUiThread(std::function<void()> fn) {
  // The lambda holds its own reference to the flag, so the flag can still be read after the
  // control is gone; fn runs only if the flag reads true when the task comes up.
  std::shared_ptr<std::atomic<bool>> alive = alive_;
  platform::RunOnUiThread([alive, fn = std::move(fn)] {
    if (alive->load()) fn();
  });
}

bool TControl::ReadProperty(const LayoutProperty& p) {
  const std::string& n = p.name;
  using platform::kMaxCoordinate;
  using platform::kMaxExtent;
  using platform::kMinCoordinate;
  // Each coordinate property replaces one value and passes the other three as they stand, so the
  // layout may give them in any order.
  if (n == "Left") {
    SetBounds(platform::IntValue(p, kMinCoordinate, kMaxCoordinate), top_, width_, height_);
  } else if (n == "Top") {
    SetBounds(left_, platform::IntValue(p, kMinCoordinate, kMaxCoordinate), width_, height_);
  } else if (n == "Width") {
    SetBounds(left_, top_, platform::IntValue(p, 0, kMaxExtent), height_);
  } else if (n == "Height") {
    SetBounds(left_, top_, width_, platform::IntValue(p, 0, kMaxExtent));
  } else if (n == "TabOrder") {
    SetTabOrder(platform::IntValue(p, -1, kMaxExtent));
  } else if (n == "Enabled") {
    SetEnabled(platform::BoolValue(p));
  } else {
    return false;
  }
  return true;
}

std::vector<TControl*> platform::ChildrenInTabOrder(const TComponent& owner,
                                                    const TWinControl* parent) {
  std::vector<TControl*> children;
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    // The cast drops owned components that are not controls, such as popup menus and menu items.
    auto* c = dynamic_cast<TControl*>(owner.Components(i));
    if (c && c->Parent() == parent) children.push_back(c);
  }
  // The stable sort keeps creation order among equal tab orders: A (1), B (-1), C (1) come out as
  // B, A, C.
  std::stable_sort(children.begin(), children.end(),
                   [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
  return children;
}

// ---- Captioned controls

bool TLabel::ReadProperty(const LayoutProperty& p) {
  if (p.name == "Caption") {
    ApplyCaption(platform::TextValue(p));
  } else if (p.name == "AutoSize") {
    // TLabel overrides ApplyBounds, so the bounds are applied again once auto_size_ holds the new
    // setting.
    auto_size_ = platform::BoolValue(p);
    ApplyBounds();
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
}

bool TGroupBox::ReadProperty(const LayoutProperty& p) {
  if (p.name != "Caption") return TControl::ReadProperty(p);
  ApplyCaption(platform::TextValue(p));
  return true;
}

bool TButton::ReadProperty(const LayoutProperty& p) {
  if (p.name != "Caption") return TControl::ReadProperty(p);
  ApplyCaption(platform::TextValue(p));
  return true;
}

bool TButton::ReadEvent(const std::string& event, const TNotifyEvent& handler) {
  if (event != "OnClick") return false;
  on_click_ = handler;
  return true;
}

bool TCheckBox::ReadProperty(const LayoutProperty& p) {
  if (p.name == "Caption") {
    ApplyCaption(platform::TextValue(p));
  } else if (p.name == "Checked") {
    SetChecked(platform::BoolValue(p));
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
}

// ---- TEdit

void TEdit::SetText(const AnsiString& text) {
  // The text is captured by value, so the worker's copy stays valid until the UI thread applies
  // it.
  RunOnUiThread([this, text] { ApplyText(text); });
}

bool TEdit::ReadProperty(const LayoutProperty& p) {
  if (p.name == "ReadOnly") {
    SetReadOnly(platform::BoolValue(p));
  } else if (p.name == "Text") {
    ApplyLayoutText(platform::TextValue(p));
  } else if (p.name == "Color") {
    // color_ is set first because ApplyColor takes no argument and applies the stored value; the
    // memo's ScrollBars, HideSelection and WordWrap follow the same order.
    color_ = platform::ColorValue(p);
    ApplyColor();
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
}

// ---- TMemo

bool TMemo::ReadProperty(const LayoutProperty& p) {
  if (p.name == "ReadOnly") {
    SetReadOnly(platform::BoolValue(p));
  } else if (p.name == "ScrollBars") {
    scroll_bars_ = platform::EnumValue<TScrollStyle>(p, {{"ssNone", ssNone},
                                                         {"ssHorizontal", ssHorizontal},
                                                         {"ssVertical", ssVertical},
                                                         {"ssBoth", ssBoth}});
    ApplyScrollBars();
  } else if (p.name == "HideSelection") {
    hide_selection_ = platform::BoolValue(p);
    ApplyHideSelection();
  } else if (p.name == "WordWrap") {
    word_wrap_ = platform::BoolValue(p);
    ApplyWordWrap();
  } else if (p.name == "PopupMenu") {
    // Only the name and its line are kept. The menu may come later in the layout, so it is looked
    // up in ResolveReferences once every component exists, and the line goes into that method's
    // error message.
    popup_menu_name_ = platform::IdentValue(p);
    popup_menu_line_ = p.line;
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
}

void TMemo::ResolveReferences(TComponent& root) {
  if (popup_menu_name_.empty()) return;
  // Only components that root owns directly are searched. A component of that name that is not a
  // popup menu fails the cast like a missing one, and both throw.
  popup_menu_ = dynamic_cast<TPopupMenu*>(root.FindComponent(popup_menu_name_));
  if (!popup_menu_) {
    throw EResourceError("Layout error at line " + std::to_string(popup_menu_line_) + ": " +
                         Name() + ".PopupMenu names '" + popup_menu_name_ +
                         "', which is not a popup menu of the form");
  }
}

// ---- TProgressBar

namespace {
// Each thread steps through a slot of its own, given out in turn.
int StepSlotOfThisThread(int count) {
  static std::atomic<unsigned> next{0};
  // The thread_local is set once per thread, at its first step, so threads take slots in turn;
  // with eight slots, the ninth thread shares slot 0 with the first.
  thread_local unsigned slot = next.fetch_add(1, std::memory_order_relaxed);
  return static_cast<int>(slot % static_cast<unsigned>(count));
}
}  // namespace

std::int64_t TProgressBar::StepsSinceBase() const {
  std::int64_t sum = 0;
  // The slots are read one at a time, not as one snapshot; their sequentially consistent loads
  // pair with StepBy's adds.
  for (const StepSlot& s : step_slots_) sum += s.steps.load(std::memory_order_seq_cst);
  return sum;
}

TProgressBar::Snapshot TProgressBar::Current() const {
  const int lo = min_.load(std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(tracks_mutex_);
  if (!tracks_.empty()) {
    // The newest track, the last one pushed, is the one shown; its busy flag counts only until it
    // finishes.
    const TTrack& t = *tracks_.back();
    const bool finished = t.finished_.load(std::memory_order_relaxed);
    return {lo,
            t.max_.load(std::memory_order_relaxed),
            t.base_.load(std::memory_order_relaxed),
            t.steps_.load(std::memory_order_seq_cst),
            finished,
            !finished && t.busy_.load(std::memory_order_relaxed)};
  }
  return {lo,
          max_.load(std::memory_order_relaxed),
          base_.load(std::memory_order_relaxed),
          StepsSinceBase(),
          finished_.load(std::memory_order_relaxed),
          false};
}

// A finished digest shows max whatever its steps. Otherwise the position is base plus steps,
// summed in 64 bits, then clamped. With min 0, max 100, base 90 and 25 steps, 115 is shown as 100.
// Max is clamped first, so a max below min yields min.
int TProgressBar::PositionOf(const Snapshot& s) {
  std::int64_t pos = s.finished ? s.max : s.base + s.steps;
  if (pos > s.max) pos = s.max;
  if (pos < s.min) pos = s.min;
  return static_cast<int>(pos);
}

int TProgressBar::Max() const { return Current().max; }
bool TProgressBar::Busy() const { return Current().busy; }
int TProgressBar::Position() const { return PositionOf(Current()); }

int TProgressBar::TrackCount() const {
  std::lock_guard<std::mutex> lock(tracks_mutex_);
  return static_cast<int>(tracks_.size());
}

void TProgressBar::SetMin(int value) {
  min_.store(value, std::memory_order_relaxed);
  RequestRefresh(true);
}

void TProgressBar::SetMax(int value) {
  max_.store(value, std::memory_order_relaxed);
  // A new maximum reopens the bar, so a finished state handed over by the last track no longer
  // forces it full.
  finished_.store(false, std::memory_order_relaxed);
  RequestRefresh(true);
}

void TProgressBar::SetPosition(int value) {
  // The new position is clamped to the current range and becomes the base. Every slot is zeroed
  // because steps count from the latest base.
  int lo = min_.load(std::memory_order_relaxed);
  int hi = max_.load(std::memory_order_relaxed);
  if (value > hi) value = hi;
  if (value < lo) value = lo;
  base_.store(value, std::memory_order_relaxed);
  for (StepSlot& s : step_slots_) s.steps.store(0, std::memory_order_relaxed);
  finished_.store(false, std::memory_order_relaxed);
  RequestRefresh(true);
}

// One add to this thread's own slot and, most of the time, one read of a flag that rarely
// changes. Both are sequentially consistent, as are the refresh's clearing of the flag and its
// reads of the slots: either this read sees the flag cleared and asks again, or that refresh
// sees this step, so the last steps of a digest are always drawn. On x86 neither costs more
// than a relaxed one.
void TProgressBar::StepBy(int delta) {
  step_slots_[StepSlotOfThisThread(kStepSlots)].steps.fetch_add(delta, std::memory_order_seq_cst);
  if (!refresh_pending_.load(std::memory_order_seq_cst)) RequestRefresh(false);
}

// At most one refresh is pending; after one runs, the next waits a frame, so the UI thread
// spends its time on the user however fast the bar is stepped.
void TProgressBar::RequestRefresh(bool now_on_ui) {
  // On the UI thread, an immediate request draws at once and leaves the pending flag alone. A
  // worker's request, or any step, goes through the throttled path.
  if (now_on_ui && platform::IsUiThread()) {
    Refresh();
    return;
  }
  // Only the caller that turns the flag from false to true queues a refresh; any later caller
  // finds one pending, and that refresh will read its change.
  if (refresh_pending_.exchange(true, std::memory_order_acq_rel)) return;
  RunOnUiThread([this] {
    // The first draw comes when the task runs. The flag then stays set for a frame, so steps
    // during that frame queue nothing. It is cleared before the second draw, so that draw catches
    // any step that still saw it set.
    Refresh();
    AfterAFrame([this] {
      refresh_pending_.store(false, std::memory_order_seq_cst);
      Refresh();
    });
  });
}

TProgressBar::Shown TProgressBar::ShownRange() const {
  const Snapshot s = Current();
  int lo = s.min;
  int hi = s.max;
  int pos = PositionOf(s);
  // An empty or inverted range is drawn one wide: min 0 and max 0 give 0..1, with position 1 once
  // finished and 0 before. At the largest int, lo drops by one so that lo + 1 cannot overflow.
  if (hi <= lo) {
    if (lo == std::numeric_limits<int>::max()) --lo;
    hi = lo + 1;
    // An empty file's digest is as complete as any other: full, not empty.
    pos = s.finished ? hi : lo;
  }
  return {lo, hi, pos, s.busy};
}

TProgressBar::~TProgressBar() = default;

void TProgressBar::Join(TTrack* track) {
  {
    std::lock_guard<std::mutex> lock(tracks_mutex_);
    tracks_.push_back(track);
  }
  RequestRefresh(true);
}

// The last track to leave hands its state to the bar, under the lock, so the bar never shows
// a state in between.
void TProgressBar::Leave(TTrack* track) {
  {
    std::lock_guard<std::mutex> lock(tracks_mutex_);
    tracks_.erase(std::find(tracks_.begin(), tracks_.end(), track));
    if (tracks_.empty()) {
      // The bar takes this track's values only when no track remains. The steps all go into slot 0
      // and the other slots are zeroed, so Position reads the same before and after. While other
      // tracks remain, the newest of them is shown as it stood.
      max_.store(track->max_.load(std::memory_order_relaxed), std::memory_order_relaxed);
      base_.store(track->base_.load(std::memory_order_relaxed), std::memory_order_relaxed);
      for (StepSlot& s : step_slots_) s.steps.store(0, std::memory_order_relaxed);
      step_slots_[0].steps.store(track->steps_.load(std::memory_order_relaxed),
                                 std::memory_order_seq_cst);
      finished_.store(track->finished_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
  }
  RequestRefresh(true);
}

// Joining in the constructor and leaving in the destructor tie a track's place on the bar to its
// lifetime.
TProgressBar::TTrack::TTrack(TProgressBar& bar) : bar_(bar) { bar_.Join(this); }
TProgressBar::TTrack::~TTrack() { bar_.Leave(this); }

void TProgressBar::TTrack::SetMax(int value) {
  max_.store(value, std::memory_order_relaxed);
  finished_.store(false, std::memory_order_relaxed);
  bar_.RequestRefresh(true);
}

void TProgressBar::TTrack::SetPosition(int value) {
  // A track clamps to the bar's shared minimum and to its own maximum, not the bar's.
  const int lo = bar_.Min();
  const int hi = max_.load(std::memory_order_relaxed);
  if (value > hi) value = hi;
  if (value < lo) value = lo;
  base_.store(value, std::memory_order_relaxed);
  steps_.store(0, std::memory_order_relaxed);
  finished_.store(false, std::memory_order_relaxed);
  bar_.RequestRefresh(true);
}

// As the bar's own StepBy, on the track's single counter.
void TProgressBar::TTrack::StepBy(int delta) {
  steps_.fetch_add(delta, std::memory_order_seq_cst);
  if (!bar_.refresh_pending_.load(std::memory_order_seq_cst)) bar_.RequestRefresh(false);
}

void TProgressBar::TTrack::SetBusy() {
  // busy_ is never cleared; Current stops reporting busy once the track has finished.
  busy_.store(true, std::memory_order_relaxed);
  bar_.RequestRefresh(true);
}

void TProgressBar::TTrack::Finish() {
  finished_.store(true, std::memory_order_seq_cst);
  bar_.RequestRefresh(true);
}

bool TProgressBar::ReadProperty(const LayoutProperty& p) {
  if (p.name == "Min") {
    // Min, Max and Position apply in the order the layout gives them. A Position of 150 given
    // before Max = 200 is clamped against the default maximum of 100 and stays at 100.
    SetMin(platform::IntValue(p));
  } else if (p.name == "Max") {
    SetMax(platform::IntValue(p));
  } else if (p.name == "Position") {
    SetPosition(platform::IntValue(p));
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
}

// ---- Menus

bool TMenuItem::ReadProperty(const LayoutProperty& p) {
  if (p.name == "Caption") {
    ApplyCaption(platform::TextValue(p));
  } else if (p.name == "Enabled") {
    SetEnabled(platform::BoolValue(p));
  } else {
    // A menu item is not a control, so it has no position properties to fall back on and declines
    // every other property.
    return false;
  }
  return true;
}

bool TMenuItem::ReadEvent(const std::string& event, const TNotifyEvent& handler) {
  if (event != "OnClick") return false;
  on_click_ = handler;
  return true;
}

void TPopupMenu::DoPopup() {
  if (on_popup_) on_popup_(this);
}

bool TPopupMenu::ReadProperty(const LayoutProperty& p) {
  if (p.name != "AutoHotkeys") return false;
  auto_hotkeys_ = platform::EnumValue<TAutoHotkeys>(
      p, {{"maAutomatic", maAutomatic}, {"maManual", maManual}, {"maParent", maParent}});
  return true;
}

bool TPopupMenu::ReadEvent(const std::string& event, const TNotifyEvent& handler) {
  if (event != "OnPopup") return false;
  on_popup_ = handler;
  return true;
}

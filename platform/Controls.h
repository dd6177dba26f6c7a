// The standard controls. Each wraps one widget of the backend, created with the control on the
// UI thread and destroyed with it. Unless a method says otherwise, it REQUIRES the UI thread.
// What each backend defines of it is listed, with its contract, in platform/Backend.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NativeTypes.h"  // the backend's widget types, from its api/ folder
#include "platform/Classes.h"
#include "platform/FormReader.h"

class TWinControl;
class TPopupMenu;
class TForm;

using TColor = std::int32_t;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TAutoHotkeys { maAutomatic, maManual, maParent };

// A visual control: a position in its parent's client area, a size, a tab order.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* Owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int order) { tab_order_ = order; }
  bool Enabled() const;
  void SetEnabled(bool value);

  // The name a screen reader says for the control, where no caption or label gives one.
  void SetAccessibleName(const AnsiString& name);

  // Left, Top, Width, Height, TabOrder, Enabled.
  bool ReadProperty(const platform::LayoutProperty& property) override;

  // The backend's widget. For the layer and for tests; the program never uses it.
  platform::NativeWidget* Widget() const { return widget_; }

 protected:
  void SetWidget(platform::NativeWidget* widget);  // takes ownership
  virtual void ApplyBounds();
  // platform::RunOnUiThread for this control: fn is dropped if the control is destroyed
  // before it runs.
  void RunOnUiThread(std::function<void()> fn);

 private:
  std::shared_ptr<std::atomic<bool>> alive_;
  TWinControl* parent_ = nullptr;
  platform::NativeWidget* widget_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int tab_order_ = -1;
};

// A control that can hold other controls.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
};

namespace platform {
// The controls owner holds whose parent is parent, in tab order (stable for equal orders).
std::vector<TControl*> ChildrenInTabOrder(const TComponent& owner, const TWinControl* parent);
}  // namespace platform

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* Owner);
  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  bool AutoSize() const { return auto_size_; }
  bool ReadProperty(const platform::LayoutProperty& property) override;

 protected:
  void ApplyBounds() override;

 private:
  void ApplyCaption(const std::string& utf8);  // a caption as the layout gives it
  bool auto_size_ = true;
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* Owner);
  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  bool ReadProperty(const platform::LayoutProperty& property) override;

 private:
  void ApplyCaption(const std::string& utf8);
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* Owner);
  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  // Runs OnClick as a press of the button does.
  void Click();
  bool ReadProperty(const platform::LayoutProperty& property) override;
  bool ReadEvent(const std::string& event, const TNotifyEvent& handler) override;

 private:
  void ApplyCaption(const std::string& utf8);
  TNotifyEvent on_click_;
};

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* Owner);
  AnsiString Caption() const;
  bool Checked() const;
  void SetChecked(bool value);
  bool ReadProperty(const platform::LayoutProperty& property) override;

 private:
  void ApplyCaption(const std::string& utf8);
};

// A one-line edit box that holds text of any length (no MaxLength). Text() gives back exactly
// the bytes last set, as long as the user has not changed the box, even where they are not
// valid in the charset.
class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* Owner);
  // Characters the charset cannot hold become '?'.
  AnsiString Text() const;
  // The same, but throws EConvertError where a character would become '?'.
  AnsiString ExactText() const;
  // Callable from any thread (carried to the UI thread from a worker, in call order).
  void SetText(const AnsiString& text);
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  TColor Color() const { return color_; }
  bool ReadProperty(const platform::LayoutProperty& property) override;

 private:
  void ApplyText(const AnsiString& text);
  void ApplyLayoutText(const std::string& utf8);
  void ApplyColor();
  // What the widget shows of bytes_: escaped in a read-only box (platform/ShownNames.h).
  AnsiString ShownBytes() const;
  AnsiString bytes_;  // what was last set; valid while the widget still shows ShownBytes()
  TColor color_ = clWindow;
};

class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* Owner);
  ~TMemo() override;
  // The lines. Lines()->Add is callable from any thread; the rest REQUIRES the UI thread.
  TStrings* Lines() const;
  // Whether the memo starts a new line at the character code (a Unicode value): so does it
  // at LF and CR, and at the backend's own separators.
  static bool BreaksLineAt(char32_t code);
  // The selected text, lines joined by "\n"; empty when nothing is selected.
  AnsiString SelText() const;
  // Selects length characters from start, counted in characters of the text as SelText gives
  // it (a line break once).
  void SetSelection(int start, int length);
  void SelectAll();
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  bool HideSelection() const { return hide_selection_; }
  bool WordWrap() const { return word_wrap_; }
  TPopupMenu* PopupMenu() const { return popup_menu_; }
  bool ReadProperty(const platform::LayoutProperty& property) override;
  void ResolveReferences(TComponent& root) override;

 private:
  void ApplyScrollBars();
  void ApplyHideSelection();
  void ApplyWordWrap();
  class MemoLines;
  std::unique_ptr<MemoLines> lines_;
  TScrollStyle scroll_bars_ = ssNone;
  bool hide_selection_ = true;
  bool word_wrap_ = true;
  std::string popup_menu_name_;
  int popup_menu_line_ = 0;
  TPopupMenu* popup_menu_ = nullptr;
};

// A progress bar that workers may drive at any rate: Max, Position and StepBy are O(1) and
// lock-free from any thread, and the widget is refreshed from the UI thread at most ~60 times
// a second however often they are called.
//
// Several digests may drive it at once, each through a track of its own: the bar shows the
// newest track, and when that one leaves, the one before it again, at that one's own position.
// When the last track leaves, the bar keeps what it showed.
class TProgressBar : public TWinControl {
 public:
  // One digest's range and position on the bar, driven from the digesting thread; SetMax,
  // SetPosition and StepBy are O(1) and lock-free. Joining and leaving take a short lock.
  // REQUIRES: the bar outlives the track.
  class TTrack {
   public:
    // Joins the bar as its newest track, with an empty range.
    explicit TTrack(TProgressBar& bar);
    ~TTrack();
    TTrack(const TTrack&) = delete;
    TTrack& operator=(const TTrack&) = delete;
    void SetMax(int value);
    void SetPosition(int value);
    void StepBy(int delta);
    // Its end cannot be known: shown busy (moving, with no position) until Finish.
    void SetBusy();
    // The digest is complete: shown full from now on, an empty range included.
    void Finish();

   private:
    friend class TProgressBar;
    TProgressBar& bar_;
    std::atomic<int> max_{0};
    std::atomic<std::int64_t> base_{0};
    std::atomic<std::int64_t> steps_{0};  // one thread steps a track: one counter
    std::atomic<bool> finished_{false};
    std::atomic<bool> busy_{false};
  };

  explicit TProgressBar(TComponent* Owner);
  // REQUIRES: no track left on the bar.
  ~TProgressBar() override;
  int Min() const { return min_.load(std::memory_order_relaxed); }
  // The maximum and the position shown: the newest track's while one is on the bar.
  int Max() const;
  // The position, kept within Min..Max; Max once the shown digest is complete.
  int Position() const;
  void SetMin(int value);
  void SetMax(int value);
  void SetPosition(int value);
  // Moves the position by delta, stopping at Max.
  void StepBy(int delta);
  // Whether the bar shows busy: the shown track's end cannot be known and it has not finished.
  bool Busy() const;
  // For tests: the sum of every StepBy delta since the last SetPosition, unclamped, of what
  // is shown.
  std::int64_t SteppedSincePosition() const { return Current().steps; }
  // How many tracks are on the bar (for tests).
  int TrackCount() const;
  bool ReadProperty(const platform::LayoutProperty& property) override;
  // Brings the widget up to date now. REQUIRES: the UI thread.
  void Refresh();

 private:
  // What the bar shows, read in one go.
  struct Snapshot {
    int min, max;
    std::int64_t base, steps;
    bool finished;
    bool busy;
  };
  Snapshot Current() const;
  static int PositionOf(const Snapshot& s);
  // What the widget shows: a range that is never empty (an empty one is drawn as "busy" by
  // some backends; here it is just still) and the position in it; or, when busy, that the
  // backend's busy form is shown instead.
  struct Shown {
    int lo, hi, pos;
    bool busy;
  };
  Shown ShownRange() const;
  // now_on_ui: on the UI thread, bring the widget up to date at once rather than throttled.
  void RequestRefresh(bool now_on_ui);
  // Runs fn on the UI thread about one frame (~16 ms) from now, unless the bar is gone.
  void AfterAFrame(std::function<void()> fn);
  void Join(TTrack* track);
  void Leave(TTrack* track);
  std::atomic<int> min_{0};
  std::atomic<int> max_{100};
  std::atomic<bool> refresh_pending_{false};
  std::atomic<bool> finished_{false};
  std::int64_t StepsSinceBase() const;
  std::atomic<std::int64_t> base_{0};  // the position last set
  // Steps since, unclamped, in one slot per stepping thread, each on a cache line of its own:
  // two threads stepping the bar itself at once never write the same line.
  static constexpr int kStepSlots = 8;
  struct alignas(64) StepSlot {
    std::atomic<std::int64_t> steps{0};
  };
  StepSlot step_slots_[kStepSlots];
  mutable std::mutex tracks_mutex_;
  std::vector<TTrack*> tracks_;  // oldest first
};

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* Owner);
  ~TMenuItem() override;
  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  bool Enabled() const;
  void SetEnabled(bool value);
  // Runs OnClick as choosing the item does.
  void Click();
  void SetOnClick(TNotifyEvent handler) { on_click_ = std::move(handler); }
  bool ReadProperty(const platform::LayoutProperty& property) override;
  bool ReadEvent(const std::string& event, const TNotifyEvent& handler) override;
  platform::NativeAction* Action() const { return action_; }

 private:
  void ApplyCaption(const std::string& utf8);
  platform::NativeAction* action_;
  TNotifyEvent on_click_;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* Owner);
  ~TPopupMenu() override;
  void Add(TMenuItem* item);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_[static_cast<size_t>(index)]; }
  TAutoHotkeys AutoHotkeys() const { return auto_hotkeys_; }
  // Runs OnPopup, then shows the menu at the screen point without waiting; an item's OnClick
  // runs when the user chooses it.
  void Popup(int x, int y);
  // Runs OnPopup without showing the menu (what the backend does right before showing it).
  void DoPopup();
  void SetOnPopup(TNotifyEvent handler) { on_popup_ = std::move(handler); }
  bool ReadProperty(const platform::LayoutProperty& property) override;
  bool ReadEvent(const std::string& event, const TNotifyEvent& handler) override;
  platform::NativeMenu* Menu() const { return menu_; }

 private:
  platform::NativeMenu* menu_;
  std::vector<TMenuItem*> items_;
  TAutoHotkeys auto_hotkeys_ = maAutomatic;
  TNotifyEvent on_popup_;
};

// The standard controls on the system's own window classes.
#include <algorithm>
#include <limits>

#include "platform/Controls.h"
#include "platform/SafeCall.h"
#include "platform/ShownNames.h"
#include "platform/UiThread.h"
#include "platform/win32/Win32LongEdit.h"
#include "platform/win32/Win32MemoLines.h"
#include "platform/win32/Win32Windows.h"

using platform::win32::CreateControlWindow;
using platform::win32::DataOf;
using platform::win32::Scale;
using platform::win32::ToNarrow;
using platform::win32::ToWide;
using platform::win32::Utf8ToWide;
using platform::win32::WindowTextOf;

namespace {

AnsiString TextOf(HWND window) { return ToNarrow(WindowTextOf(window)); }
void ShowText(HWND window, const AnsiString& text) { SetWindowTextW(window, ToWide(text).c_str()); }
void SetLayoutText(HWND window, const std::string& utf8) {
  SetWindowTextW(window, Utf8ToWide(utf8).c_str());
}

// A colour of the layer as the system colour index it names, or -1 for a plain colour.
int SystemColorIndex(TColor color) {
  auto bits = static_cast<std::uint32_t>(color);
  return (bits & 0xFF000000u) == 0xFF000000u ? static_cast<int>(bits & 0xFF) : -1;
}

// Edit boxes hold any length: a limit of 0 would still mean 32,767 characters on some systems.
constexpr WPARAM kNoTextLimit = 0x7FFFFFFE;

DWORD MemoStyle(TScrollStyle bars, bool hide_selection, bool word_wrap, bool read_only) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL;
  if (bars == ssVertical || bars == ssBoth) style |= WS_VSCROLL;
  if (bars == ssHorizontal || bars == ssBoth) style |= WS_HSCROLL;
  if (!hide_selection) style |= ES_NOHIDESEL;
  if (!word_wrap) style |= ES_AUTOHSCROLL;
  if (read_only) style |= ES_READONLY;
  return style;
}

}  // namespace

// ---- TControl

TControl::~TControl() {
  alive_->store(false);
  if (widget_ && IsWindow(widget_)) DestroyWindow(widget_);
}

void TControl::SetWidget(HWND widget) {
  if (widget_ && widget_ != widget && IsWindow(widget_)) DestroyWindow(widget_);
  widget_ = widget;
}

void TControl::SetParent(TWinControl* parent) {
  parent_ = parent;
  if (!widget_) return;
  ::SetParent(widget_,
              parent && parent->Widget() ? parent->Widget() : platform::win32::ParkingWindow());
  ApplyBounds();
}

void TControl::ApplyBounds() {
  if (widget_) {
    MoveWindow(widget_, Scale(widget_, left_), Scale(widget_, top_), Scale(widget_, width_),
               Scale(widget_, height_), TRUE);
  }
}

bool TControl::Enabled() const { return widget_ ? IsWindowEnabled(widget_) != FALSE : true; }
void TControl::SetEnabled(bool value) {
  if (widget_) EnableWindow(widget_, value ? TRUE : FALSE);
}

// The system's controls are named by their own captions and by the label before them; a name
// given here is not passed on.
void TControl::SetAccessibleName(const AnsiString&) {}

// ---- TLabel

TLabel::TLabel(TComponent* Owner) : TControl(Owner) {
  SetWidget(CreateControlWindow(L"STATIC", SS_LEFT, 0, this));
}
AnsiString TLabel::Caption() const { return TextOf(Widget()); }
void TLabel::SetCaption(const AnsiString& caption) {
  ShowText(Widget(), caption);
  ApplyBounds();
}
void TLabel::ApplyCaption(const std::string& utf8) {
  SetLayoutText(Widget(), utf8);
  ApplyBounds();
}

// A label sizes itself to its caption (AutoSize, on unless the layout turns it off).
void TLabel::ApplyBounds() {
  HWND w = Widget();
  if (!w) return;
  int width = Scale(w, Width());
  if (auto_size_) {
    std::wstring text = WindowTextOf(w);
    HDC dc = GetDC(w);
    HGDIOBJ was = SelectObject(dc, platform::win32::FontOf(w));
    SIZE extent{};
    if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent)) {
      width = std::max(width, static_cast<int>(extent.cx));
    }
    SelectObject(dc, was);
    ReleaseDC(w, dc);
  }
  MoveWindow(w, Scale(w, Left()), Scale(w, Top()), width, Scale(w, Height()), TRUE);
}

// ---- TGroupBox

TGroupBox::TGroupBox(TComponent* Owner) : TWinControl(Owner) {
  // Its controls are its children: Tab goes into them (CONTROLPARENT) and their clicks come to
  // it (the backend's procedure answers for them).
  SetWidget(
      CreateControlWindow(L"BUTTON", BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, this));
  DataOf(Widget())->erase_face = true;
}
AnsiString TGroupBox::Caption() const { return TextOf(Widget()); }
void TGroupBox::SetCaption(const AnsiString& caption) { ShowText(Widget(), caption); }
void TGroupBox::ApplyCaption(const std::string& utf8) { SetLayoutText(Widget(), utf8); }

// ---- TButton

TButton::TButton(TComponent* Owner) : TWinControl(Owner) {
  SetWidget(CreateControlWindow(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, this));
  DataOf(Widget())->on_command = [this] {
    if (on_click_) platform::SafeCall([this] { on_click_(this); });
  };
}
AnsiString TButton::Caption() const { return TextOf(Widget()); }
void TButton::SetCaption(const AnsiString& caption) { ShowText(Widget(), caption); }
// As a press does: the button's notification to the window that holds it.
void TButton::Click() {
  HWND w = Widget();
  if (!IsWindowEnabled(w)) return;
  SendMessageW(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), BN_CLICKED),
               reinterpret_cast<LPARAM>(w));
}
void TButton::ApplyCaption(const std::string& utf8) { SetLayoutText(Widget(), utf8); }

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* Owner) : TWinControl(Owner) {
  SetWidget(CreateControlWindow(L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0, this));
}
AnsiString TCheckBox::Caption() const { return TextOf(Widget()); }
bool TCheckBox::Checked() const { return SendMessageW(Widget(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void TCheckBox::SetChecked(bool value) {
  SendMessageW(Widget(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}
void TCheckBox::ApplyCaption(const std::string& utf8) { SetLayoutText(Widget(), utf8); }

// ---- TEdit

TEdit::TEdit(TComponent* Owner) : TWinControl(Owner) {
  SetWidget(CreateControlWindow(L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, this));
  SendMessageW(Widget(), EM_LIMITTEXT, kNoTextLimit, 0);
  // The box's text is the whole text, however long: the box itself shows a window of it.
  platform::win32::AttachLongEdit(Widget());
  ApplyColor();
}

// A read-only box shows a name for reading: escaped where it would look like another
// (platform/ShownNames.h); what it gives back is still the exact bytes.
AnsiString TEdit::ShownBytes() const { return ReadOnly() ? platform::ShownName(bytes_) : bytes_; }

AnsiString TEdit::Text() const {
  std::wstring shown = WindowTextOf(Widget());
  // Unchanged since set: the exact bytes, even those that are no UTF-8.
  if (shown == ToWide(ShownBytes())) return bytes_;
  return ToNarrow(shown);
}

// UTF-8 holds whatever the box shows.
AnsiString TEdit::ExactText() const { return Text(); }

void TEdit::ApplyText(const AnsiString& text) {
  bytes_ = text;
  ShowText(Widget(), ShownBytes());
}

bool TEdit::ReadOnly() const { return (GetWindowLongPtrW(Widget(), GWL_STYLE) & ES_READONLY) != 0; }
void TEdit::SetReadOnly(bool value) {
  if (value == ReadOnly()) return;
  const bool unchanged = WindowTextOf(Widget()) == ToWide(ShownBytes());
  SendMessageW(Widget(), EM_SETREADONLY, value ? TRUE : FALSE, 0);
  if (unchanged) ShowText(Widget(), ShownBytes());
}

void TEdit::ApplyLayoutText(const std::string& utf8) {
  bytes_ = utf8;
  SetLayoutText(Widget(), utf8);
}

// A read-only box keeps its own colour too (the system would grey it).
void TEdit::ApplyColor() {
  DataOf(Widget())->system_color = SystemColorIndex(color_);
  InvalidateRect(Widget(), nullptr, TRUE);
}

// ---- TMemo

TMemo::TMemo(TComponent* Owner) : TWinControl(Owner), lines_(std::make_unique<MemoLines>(this)) {
  SetWidget(CreateControlWindow(L"EDIT",
                                MemoStyle(scroll_bars_, hide_selection_, word_wrap_, false),
                                WS_EX_CLIENTEDGE, this));
  SendMessageW(Widget(), EM_LIMITTEXT, kNoTextLimit, 0);
  platform::win32::WindowData* data = DataOf(Widget());
  data->system_color = COLOR_WINDOW;
  data->tab_leaves = true;
  platform::win32::HookMemoReaders(
      this,
      [this](std::size_t from, std::size_t to, const char* line_break) {
        return lines_->Between(from, to, line_break);
      },
      [this] { lines_->Reread(); });
  // The mouse's right button, the menu key and Shift+F10 (at -1: under the caret).
  data->on_context_menu = [this](LPARAM at) {
    if (!popup_menu_) return false;
    HWND edit = Widget();
    POINT p{};
    if (at == -1) {
      RECT area{};
      GetClientRect(edit, &area);
      GetCaretPos(&p);
      p.y += Scale(edit, 14);
      p.x = std::clamp(p.x, area.left, std::max(area.left, area.right - 1));
      p.y = std::clamp(p.y, area.top, std::max(area.top, area.bottom - 1));
      ClientToScreen(edit, &p);
    } else {
      p.x = static_cast<short>(LOWORD(at));
      p.y = static_cast<short>(HIWORD(at));
    }
    platform::SafeCall([this, p] { popup_menu_->Popup(p.x, p.y); });
    return true;
  };
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() const { return lines_.get(); }

bool TMemo::ReadOnly() const { return (GetWindowLongPtrW(Widget(), GWL_STYLE) & ES_READONLY) != 0; }
void TMemo::SetReadOnly(bool value) {
  SendMessageW(Widget(), EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

// The edit class reads these styles only when its window is made: the window is made again.
void TMemo::ApplyScrollBars() {
  DWORD style = MemoStyle(scroll_bars_, hide_selection_, word_wrap_, ReadOnly());
  constexpr DWORD kMadeWith = WS_VSCROLL | WS_HSCROLL | ES_NOHIDESEL | ES_AUTOHSCROLL;
  if ((static_cast<DWORD>(GetWindowLongPtrW(Widget(), GWL_STYLE)) ^ style) & kMadeWith) {
    SetWidget(platform::win32::RecreateControlWindow(Widget(), style));
    SendMessageW(Widget(), EM_LIMITTEXT, kNoTextLimit, 0);
  }
}
void TMemo::ApplyHideSelection() { ApplyScrollBars(); }
void TMemo::ApplyWordWrap() { ApplyScrollBars(); }

// ---- TProgressBar

TProgressBar::TProgressBar(TComponent* Owner) : TWinControl(Owner) {
  SetWidget(CreateControlWindow(PROGRESS_CLASSW, 0, 0, this));
  SendMessageW(Widget(), PBM_SETRANGE32, 0, 100);
  SendMessageW(Widget(), PBM_SETPOS, 0, 0);
}

void TProgressBar::AfterAFrame(std::function<void()> fn) {
  platform::win32::CallAfterAFrame(Widget(), std::move(fn));
}

void TProgressBar::Refresh() {
  HWND bar = Widget();
  const auto [lo, hi, pos, busy] = ShownRange();
  const LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
  if (busy != ((style & PBS_MARQUEE) != 0)) {
    if (!busy) SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
    SetWindowLongPtrW(bar, GWL_STYLE, busy ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
    if (busy) SendMessageW(bar, PBM_SETMARQUEE, TRUE, 30);
  }
  if (busy) return;
  PBRANGE range{};
  SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  if (range.iLow != lo || range.iHigh != hi) SendMessageW(bar, PBM_SETRANGE32, lo, hi);
  if (SendMessageW(bar, PBM_GETPOS, 0, 0) != pos) SendMessageW(bar, PBM_SETPOS, pos, 0);
}

// ---- TMenuItem

namespace {
unsigned int g_next_command = 1000;
}

TMenuItem::TMenuItem(TComponent* Owner) : TComponent(Owner), action_(new platform::NativeAction) {
  action_->id = g_next_command++;
}
TMenuItem::~TMenuItem() {
  if (action_->menu && IsMenu(action_->menu)) DeleteMenu(action_->menu, action_->id, MF_BYCOMMAND);
  delete action_;
}
AnsiString TMenuItem::Caption() const { return ToNarrow(action_->text); }

namespace {
void ShowItem(const platform::NativeAction& a) {
  if (!a.menu) return;
  UINT state = a.enabled ? MF_ENABLED : MF_GRAYED;
  ModifyMenuW(a.menu, a.id, MF_BYCOMMAND | MF_STRING | state, a.id, a.text.c_str());
}
}  // namespace

void TMenuItem::SetCaption(const AnsiString& caption) {
  action_->text = ToWide(caption);
  ShowItem(*action_);
}
bool TMenuItem::Enabled() const { return action_->enabled; }
void TMenuItem::SetEnabled(bool value) {
  action_->enabled = value;
  ShowItem(*action_);
}
void TMenuItem::Click() {
  if (action_->enabled && on_click_) platform::SafeCall([this] { on_click_(this); });
}
void TMenuItem::ApplyCaption(const std::string& utf8) {
  action_->text = Utf8ToWide(utf8);
  ShowItem(*action_);
}

// ---- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* Owner) : TComponent(Owner), menu_(CreatePopupMenu()) {}
TPopupMenu::~TPopupMenu() { DestroyMenu(menu_); }

void TPopupMenu::Add(TMenuItem* item) {
  items_.push_back(item);
  platform::NativeAction* a = item->Action();
  a->menu = menu_;
  AppendMenuW(menu_, MF_STRING | (a->enabled ? MF_ENABLED : MF_GRAYED), a->id, a->text.c_str());
}

// The menu opens from the form's message loop, so this returns at once.
void TPopupMenu::Popup(int x, int y) {
  DoPopup();
  auto* form = dynamic_cast<TForm*>(Owner());
  if (!form || !form->Widget()) return;
  PostMessageW(form->Widget(), platform::win32::kPopupMessage, reinterpret_cast<WPARAM>(this),
               MAKELPARAM(static_cast<short>(x), static_cast<short>(y)));
}

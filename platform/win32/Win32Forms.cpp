// Forms as top-level windows of the layer's own class.
#include <algorithm>

#include "platform/Forms.h"
#include "platform/win32/Win32Windows.h"

using platform::win32::DataOf;
using platform::win32::FrameAt;
using platform::win32::Scale;

namespace {

DWORD FormStyle(TFormBorderStyle border, int icons) {
  DWORD style = WS_CLIPCHILDREN;
  switch (border) {
    case bsNone:
      return style | WS_POPUP;
    case bsSingle:
    case bsToolWindow:
      style |= WS_CAPTION;
      break;
    case bsDialog:
      style |= WS_CAPTION | WS_DLGFRAME;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      style |= WS_CAPTION | WS_THICKFRAME;
      break;
  }
  if (icons & biSystemMenu) {
    style |= WS_SYSMENU;
    bool tool = border == bsDialog || border == bsToolWindow || border == bsSizeToolWin;
    if (!tool && (icons & biMinimize)) style |= WS_MINIMIZEBOX;
    if (!tool && (icons & biMaximize)) style |= WS_MAXIMIZEBOX;
  }
  return style;
}

DWORD FormExStyle(TFormBorderStyle border) {
  DWORD ex = WS_EX_CONTROLPARENT;
  if (border == bsDialog) ex |= WS_EX_DLGMODALFRAME;
  if (border == bsToolWindow || border == bsSizeToolWin) ex |= WS_EX_TOOLWINDOW;
  return ex;
}

// Tab follows the z-order of each window's children: the first in tab order on top.
void ChainTabOrder(const TComponent& owner, const TWinControl* parent) {
  std::vector<TControl*> children = platform::ChildrenInTabOrder(owner, parent);
  HWND after = HWND_TOP;
  for (TControl* c : children) {
    SetWindowPos(c->Widget(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = c->Widget();
    if (auto* w = dynamic_cast<TWinControl*>(c)) ChainTabOrder(owner, w);
  }
}

// The first control of parent's tab order, depth first, that can take the focus now.
HWND FirstFocusable(const TComponent& owner, const TWinControl* parent) {
  for (TControl* c : platform::ChildrenInTabOrder(owner, parent)) {
    HWND w = c->Widget();
    if (!IsWindowVisible(w) || !IsWindowEnabled(w)) continue;
    if (GetWindowLongPtrW(w, GWL_STYLE) & WS_TABSTOP) return w;
    if (auto* inner = dynamic_cast<TWinControl*>(c)) {
      if (HWND found = FirstFocusable(owner, inner)) return found;
    }
  }
  return nullptr;
}

// Every control shows the form's font and is placed again, at the form's DPI: a label sizes
// itself to its caption in the font it shows.
void PlaceControls(TForm& form) {
  auto* data = DataOf(form.Widget());
  HFONT font =
      data && data->font ? data->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (int i = 0; i < form.ComponentCount(); ++i) {
    if (auto* control = dynamic_cast<TControl*>(form.Components(i))) {
      SendMessageW(control->Widget(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      control->SetBounds(control->Left(), control->Top(), control->Width(), control->Height());
    }
  }
}

}  // namespace

namespace platform::win32 {
void FocusFirstControl(TForm& form) {
  HWND first = FirstFocusable(form, &form);
  if (WindowData* data = DataOf(form.Widget())) data->focus = first;
  if (first) SetFocus(first);
}
}  // namespace platform::win32

TForm::TForm(TComponent* Owner) : TWinControl(Owner) {
  platform::win32::EnsureWindowClasses();
  auto* data = new platform::win32::WindowData;
  data->control = this;
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, platform::win32::FormClassName(), L"",
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                platform::win32::Instance(), data);
  if (!window) {
    delete data;
    throw Exception("无法创建窗口");
  }
  data->dpi = platform::win32::SystemDpi();
  SetWidget(window);
}

TForm::~TForm() {
  // The controls' windows are children of this window: they go first, with their controls.
  DestroyComponents();
}

AnsiString TForm::Caption() const {
  return platform::win32::ToNarrow(platform::win32::WindowTextOf(Widget()));
}
void TForm::SetCaption(const AnsiString& caption) {
  SetWindowTextW(Widget(), platform::win32::ToWide(caption).c_str());
}
int TForm::ClientWidth() const {
  RECT r{};
  GetClientRect(Widget(), &r);
  return r.right - r.left;
}
int TForm::ClientHeight() const {
  RECT r{};
  GetClientRect(Widget(), &r);
  return r.bottom - r.top;
}

void TForm::ApplyCaption(const std::string& utf8) {
  SetWindowTextW(Widget(), platform::win32::Utf8ToWide(utf8).c_str());
}

// The layout gives the client area (ClientWidth, ClientHeight) or the outer size.
bool TForm::SizeAtDpi(int dpi, int& width, int& height) const {
  HWND w = Widget();
  if (border_style_ == bsSizeable || border_style_ == bsSizeToolWin) return false;
  auto style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
  auto ex = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_EXSTYLE));
  RECT frame = FrameAt(style, ex, dpi);
  width = client_width_ >= 0 ? MulDiv(client_width_, dpi, 96) + frame.right - frame.left
                             : MulDiv(Width(), dpi, 96);
  height = client_height_ >= 0 ? MulDiv(client_height_, dpi, 96) + frame.bottom - frame.top
                               : MulDiv(Height(), dpi, 96);
  return true;
}

void TForm::ApplyBounds() {
  HWND w = Widget();
  if (!w) return;
  auto style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
  auto ex = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_EXSTYLE));
  RECT frame = FrameAt(style, ex, platform::win32::DpiOf(w));
  int frame_w = frame.right - frame.left;
  int frame_h = frame.bottom - frame.top;
  int outer_w = client_width_ >= 0 ? Scale(w, client_width_) + frame_w : Scale(w, Width());
  int outer_h = client_height_ >= 0 ? Scale(w, client_height_) + frame_h : Scale(w, Height());
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (position_ != poDesigned) flags |= SWP_NOMOVE;
  SetWindowPos(w, nullptr, Scale(w, Left()), Scale(w, Top()), outer_w, outer_h, flags);
}

// The suggested place keeps the window where the user sees it. A window the user cannot size
// keeps its layout's client area in the frame it has now, whatever size is suggested (a system
// before Windows 10 1703 scales the whole window, its frame too, and asks no WM_GETDPISCALEDSIZE).
void TForm::ChangeDpi(int dpi, int left, int top, int width, int height) {
  HWND w = Widget();
  platform::win32::WindowData* data = DataOf(w);
  if (!data || dpi <= 0) return;
  data->dpi = dpi;
  ApplyFont();
  PlaceControls(*this);
  SetWindowPos(w, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (border_style_ != bsSizeable && border_style_ != bsSizeToolWin) {
    RECT outer{}, client{};
    GetWindowRect(w, &outer);
    GetClientRect(w, &client);
    int frame_w = outer.right - outer.left - client.right;
    int frame_h = outer.bottom - outer.top - client.bottom;
    int outer_w = client_width_ >= 0 ? Scale(w, client_width_) + frame_w : Scale(w, Width());
    int outer_h = client_height_ >= 0 ? Scale(w, client_height_) + frame_h : Scale(w, Height());
    SetWindowPos(w, nullptr, 0, 0, outer_w, outer_h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TForm::PlaceForFirstShow() {
  if (placed_) return;
  placed_ = true;
  HWND w = Widget();
  RECT area{};
  bool centre = false;
  TForm* main = Application->MainForm();
  if (position_ == poMainFormCenter && main && main != this) {
    centre = GetWindowRect(main->Widget(), &area) != FALSE;
  } else if (position_ == poScreenCenter || position_ == poMainFormCenter) {
    centre = SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) != FALSE;
  }
  if (!centre) return;
  RECT outer{};
  GetWindowRect(w, &outer);
  int width = outer.right - outer.left;
  int height = outer.bottom - outer.top;
  int x = (area.left + area.right) / 2 - width / 2;
  int y = (area.top + area.bottom) / 2 - height / 2;
  SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
  HWND w = Widget();
  const bool opening = !IsWindowVisible(w);
  TForm* main = Application->MainForm();
  // A secondary form is owned by the main one: it stays above it and goes with it.
  if (main && main != this && GetWindow(w, GW_OWNER) != main->Widget()) {
    SetWindowLongPtrW(w, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main->Widget()));
  }
  PlaceForFirstShow();
  ShowWindow(w, SW_SHOW);
  BringWindowToTop(w);
  SetForegroundWindow(w);
  // As the class library does: a window opens with its first control focused, so that keys
  // work at once.
  if (opening) platform::win32::FocusFirstControl(*this);
}

void TForm::Hide() { ShowWindow(Widget(), SW_HIDE); }
void TForm::Close() { SendMessageW(Widget(), WM_CLOSE, 0, 0); }
bool TForm::Visible() const { return IsWindowVisible(Widget()) != FALSE; }

void TForm::ApplyFont() {
  platform::win32::WindowData* data = DataOf(Widget());
  if (!data) return;
  // 宋体 is asked for by its own name in its own charset, as on a Chinese system.
  std::wstring name = platform::win32::Utf8ToWide(font_.name);
  HFONT font = CreateFontW(Scale(Widget(), font_.height), 0, 0, 0, font_.bold ? FW_BOLD : FW_NORMAL,
                           font_.italic ? TRUE : FALSE, FALSE, FALSE, GB2312_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, name.empty() ? nullptr : name.c_str());
  if (!font) return;
  if (data->font) DeleteObject(data->font);
  data->font = font;
  SendMessageW(Widget(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void TForm::FinishLayout() {
  HWND w = Widget();
  PlaceControls(*this);
  ChainTabOrder(*this, this);

  LONG_PTR visible = GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE;
  LONG_PTR accepts = GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES;
  SetWindowLongPtrW(w, GWL_STYLE,
                    static_cast<LONG_PTR>(FormStyle(border_style_, border_icons_)) | visible);
  SetWindowLongPtrW(w, GWL_EXSTYLE, static_cast<LONG_PTR>(FormExStyle(border_style_)) | accepts);
  SetWindowPos(w, form_style_ == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ApplyBounds();
}

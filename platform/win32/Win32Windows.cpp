/*
 * Gives every window the backend makes a WindowData record, stored as a window property from
 * creation until WM_NCDESTROY deletes it. Forms use a registered class whose procedure is
 * FormProc; controls are standard-class windows subclassed so that ControlProc sees their messages
 * before the class's own procedure does. Both procedures pass child clicks and colour queries to
 * AnswerForChildren, which finds the child's record by the handle in lparam. EnsureWindowClasses
 * must run first on the UI thread: it registers the classes and makes the parking window, where
 * controls live until they have a parent, and the message-only helper window, whose wake message
 * drains the UI queue that workers post to. The DPI helpers scale 96-dpi layout numbers by the
 * root form's DPI.
 */
#include "platform/win32/Win32Windows.h"

#include <windowsx.h>

#include <atomic>
#include <utility>

#include "platform/SafeCall.h"
#include "platform/UiThread.h"

namespace platform::win32 {
namespace {

constexpr wchar_t kFormClass[] = L"QuillmereForm";
constexpr wchar_t kHelperClass[] = L"QuillmereHelper";
// The property that holds each window's WindowData pointer; DataOf reads it, and both procedures
// remove it at WM_NCDESTROY before deleting the record.
constexpr wchar_t kDataProperty[] = L"QuillmereWindowData";
// Posted to the helper window: run what workers carried to the UI thread.
constexpr UINT kWakeMessage = WM_APP + 1;
// A control's timer for work due a frame from now.
constexpr UINT_PTR kFrameTimer = 0x5146;
// About one frame at 60 Hz; a timer fires no sooner than this, so work passed to CallAfterAFrame
// runs at least this late.
constexpr UINT kFrameMs = 16;
// The monitor's DPI messages, which headers for older systems lack.
constexpr UINT kDpiChangedMessage = 0x02E0;        // WM_DPICHANGED
constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;  // WM_GETDPISCALEDSIZE

// Atomic because WakeUiThread reads it from worker threads while the UI thread sets it once in
// EnsureWindowClasses; it is null until then, so a wake before that returns false.
std::atomic<HWND> g_helper{nullptr};
HWND g_parking = nullptr;
// When set, FormProc's WM_SETCURSOR shows it over every form's client area instead of the class
// cursor.
HCURSOR g_busy_cursor = nullptr;
int g_next_control_id = 100;  // clear of IDOK and IDCANCEL, which the dialog keys send

// Runs the focused window's on_command only if the window has a record with a handler and is
// enabled; a focused edit box or a disabled button makes Return do nothing.
void ClickFocusedButton() {
  HWND focus = GetFocus();
  WindowData* data = focus ? DataOf(focus) : nullptr;
  if (data && data->on_command && IsWindowEnabled(focus)) data->on_command();
}

// The messages a window that holds controls answers for them: their clicks and colours.
bool AnswerForChildren(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      // For WM_COMMAND, lparam is the control's handle; zero means a menu or accelerator command,
      // which is left to the caller.
      auto child = reinterpret_cast<HWND>(lparam);
      if (!child) return false;
      WindowData* data = DataOf(child);
      // Only button clicks from windows that have a handler are taken; any other notification goes
      // on to the window's own handling.
      if (!data || !data->on_command || HIWORD(wparam) != BN_CLICKED) return false;
      data->on_command();
      result = 0;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      WindowData* data = DataOf(reinterpret_cast<HWND>(lparam));
      if (!data) return false;
      // A box keeps its own colour; labels, group and check boxes show the window's face.
      int color = data->system_color;
      // For example, an edit box with system_color -1 returns false and keeps the default edit
      // colours, while a label with -1 gets COLOR_BTNFACE.
      if (color < 0 && message == WM_CTLCOLOREDIT) return false;
      if (color < 0) color = COLOR_BTNFACE;
      auto dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(color));
      // A brush from GetSysColorBrush belongs to the system and is not to be deleted, so nothing
      // here frees it.
      result = reinterpret_cast<LRESULT>(GetSysColorBrush(color));
      return true;
    }
    case WM_CTLCOLORBTN: {
      // Only the backend's own buttons get the window's face behind them; other buttons keep the
      // default handling.
      if (!DataOf(reinterpret_cast<HWND>(lparam))) return false;
      SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
      result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      return true;
    }
    default:
      return false;
  }
}

// The timer is killed first, so it fires once per batch. The list is swapped out before anything
// runs, so a call that schedules more work adds to a fresh list and restarts the timer instead of
// changing the vector being walked.
void RunFrameCalls(HWND window, WindowData* data) {
  KillTimer(window, kFrameTimer);
  std::vector<std::function<void()>> due;
  due.swap(data->after_frame);
  for (auto& fn : due) SafeCall(fn);
}

// Order of handling: the children's clicks and colours, then the control's on_message hook, then
// the cases below, then the class's original procedure.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowData* data = DataOf(window);
  // Without a record there is no original procedure to forward to, so the default procedure
  // answers.
  if (!data) return DefWindowProcW(window, message, wparam, lparam);
  // Kept in a local because WM_NCDESTROY deletes data before it forwards the message.
  WNDPROC original = data->original;
  LRESULT result = 0;
  if (AnswerForChildren(message, wparam, lparam, result)) return result;
  // WM_NCDESTROY is kept from the hook, so the record is always freed and the class procedure
  // restored below.
  if (data->on_message && message != WM_NCDESTROY &&
      data->on_message(message, wparam, lparam, result))
    return result;
  switch (message) {
    case WM_ERASEBKGND:
      // A group box draws only its frame and caption: what is inside is the window's face.
      if (data->erase_face) {
        RECT r{};
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wparam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
      }
      break;
    case WM_CONTEXTMENU:
      if (data->on_context_menu && data->on_context_menu(lparam)) return 0;
      break;
    case WM_TIMER:
      if (wparam == kFrameTimer) {
        RunFrameCalls(window, data);
        return 0;
      }
      break;
    case WM_GETDLGCODE:
      // lparam is the MSG being checked and may be null when the dialog manager asks in general;
      // then the class's answer stands.
      if (data->tab_leaves && lparam) {
        auto* msg = reinterpret_cast<const MSG*>(lparam);
        if (msg->wParam == VK_TAB && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR)) {
          // The class's answer minus the flags that make it keep Tab, so the dialog manager moves
          // the focus on instead of a multi-line box taking the key.
          return CallWindowProcW(original, window, message, wparam, lparam) &
                 ~(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
        }
      }
      break;
    case WM_NCDESTROY: {
      // Subclass undone in reverse order: the property is removed and the class procedure restored
      // before data is deleted, so no later message finds a freed record.
      RemovePropW(window, kDataProperty);
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      delete data;
      return CallWindowProcW(original, window, message, wparam, lparam);
    }
    default:
      break;
  }
  return CallWindowProcW(original, window, message, wparam, lparam);
}

void OpenPopupMenu(HWND window, TPopupMenu* menu, LPARAM at) {
  // A menu of a window that is not in front closes at once, or never.
  SetForegroundWindow(window);
  // With TPM_RETURNCMD the chosen item's id is returned instead of being sent as WM_COMMAND; 0
  // means the menu was dismissed.
  UINT chosen =
      static_cast<UINT>(TrackPopupMenu(menu->Menu(), TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                       GET_X_LPARAM(at), GET_Y_LPARAM(at), 0, window, nullptr));
  // Paired with SetForegroundWindow above, for a menu tracked from a window brought to the front
  // just for it.
  PostMessageW(window, WM_NULL, 0, 0);
  if (chosen == 0) return;
  // Items are matched by their action's id; if two items share an id, only the first one is
  // clicked.
  for (int i = 0; i < menu->Count(); ++i) {
    if (menu->Items(i)->Action()->id == chosen) {
      SafeCall([menu, i] { menu->Items(i)->Click(); });
      return;
    }
  }
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The record arrives as CreateWindowEx's create parameter and is stored at WM_NCCREATE, so
  // WM_CREATE and every later message find it; any message before WM_NCCREATE finds none.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetPropW(window, kDataProperty, create->lpCreateParams);
  }
  WindowData* data = DataOf(window);
  auto* form = data ? static_cast<TForm*>(data->control) : nullptr;
  LRESULT result = 0;
  if (form && AnswerForChildren(message, wparam, lparam, result)) return result;
  switch (message) {
    case WM_CLOSE:
      // The window stays; OnClose decides whether it hides.
      if (form && form->DoClose()) form->Hide();
      return 0;
    case WM_DROPFILES:
      if (form) {
        TMessage m{message, wparam, lparam, 0};
        // The form's own WndProc answers dropped files, and the result it sets becomes the
        // message's result.
        SafeCall([form, &m] { form->WndProc(m); });
        return m.Result;
      }
      break;
    case WM_COMMAND:
      // Return in a window of controls: the dialog manager asks for the default button;
      // the focused button is it.
      if (LOWORD(wparam) == IDOK && HIWORD(wparam) == BN_CLICKED) {
        ClickFocusedButton();
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // Only over the client area: borders and caption keep their resize and arrow cursors.
      if (g_busy_cursor && LOWORD(lparam) == HTCLIENT) {
        ::SetCursor(g_busy_cursor);
        return TRUE;
      }
      break;
    case kPopupMessage:
      OpenPopupMenu(window, reinterpret_cast<TPopupMenu*>(wparam), lparam);
      return 0;
    case WM_ACTIVATE:
      // Left for another window: the control with the focus is the one to come back to.
      if (data && LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Kept only when the focus is inside this form, so a focus in another window is never
        // restored here.
        if (focus && IsChild(window, focus)) data->focus = focus;
      }
      break;
    case WM_SETFOCUS:
      // The window itself is given the focus when it is activated: it hands it on.
      if (form) {
        HWND back = data->focus;
        // The saved control may since have been hidden, disabled or moved away; in that case the
        // first control of the tab order takes the focus.
        if (back && IsChild(window, back) && IsWindowVisible(back) && IsWindowEnabled(back)) {
          SetFocus(back);
        } else {
          FocusFirstControl(*form);
        }
        return 0;
      }
      break;
    case kGetDpiScaledSizeMessage:
      if (form) {
        // wparam is the new DPI and lparam the size to fill in; returning FALSE leaves the system
        // to scale the size on its own.
        auto* size = reinterpret_cast<SIZE*>(lparam);
        int width = 0, height = 0;
        if (form->SizeAtDpi(static_cast<int>(wparam), width, height)) {
          size->cx = width;
          size->cy = height;
          return TRUE;
        }
      }
      return FALSE;
    case kDpiChangedMessage:
      if (form) {
        const auto* at = reinterpret_cast<const RECT*>(lparam);
        // The new DPI is in both words of wparam, and the rect is the suggested place, passed as
        // left, top, width, height: {100, 50, 900, 650} gives 100, 50, 800, 600.
        form->ChangeDpi(HIWORD(wparam), at->left, at->top, at->right - at->left,
                        at->bottom - at->top);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      RemovePropW(window, kDataProperty);
      if (data) {
        // The form owns its font, so the font is freed with the record; the message still goes on
        // to DefWindowProcW.
        if (data->font) DeleteObject(data->font);
        delete data;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // A wake from WakeUiThread runs DrainUiQueue here on the UI thread; every other message gets the
  // default handling.
  if (message == kWakeMessage) {
    DrainUiQueue();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }
const wchar_t* FormClassName() { return kFormClass; }
HWND ParkingWindow() { return g_parking; }
HWND HelperWindow() { return g_helper.load(); }

void EnsureWindowClasses() {
  // The helper window is made last, so once it exists the whole set-up is done and later calls
  // return at once.
  if (g_helper.load()) return;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.style = CS_DBLCLKS;
  form.lpfnWndProc = FormProc;
  form.hInstance = Instance();
  form.hIcon = LoadIconW(Instance(), L"MAINICON");
  form.hIconSm = static_cast<HICON>(LoadImageW(Instance(), L"MAINICON", IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
  form.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // A system colour index plus one is how Win32 accepts a system colour as a class brush.
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.lpszClassName = kFormClass;
  RegisterClassExW(&form);

  WNDCLASSEXW helper{};
  helper.cbSize = sizeof helper;
  helper.lpfnWndProc = HelperProc;
  helper.hInstance = Instance();
  helper.lpszClassName = kHelperClass;
  RegisterClassExW(&helper);

  // A hidden popup that is never shown; controls are created under it until their own parent has a
  // window.
  g_parking = CreateWindowExW(0, kHelperClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              Instance(), nullptr);
  // HWND_MESSAGE makes a window that is never visible and only receives sent and posted messages.
  g_helper = CreateWindowExW(0, kHelperClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(),
                             nullptr);
}

int SystemDpi() {
  // Measured once and cached; 96 if the screen DC cannot be had or reports no positive value.
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    int d = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return d > 0 ? d : 96;
  }();
  return dpi;
}

int DpiOf(HWND window) {
  // The DPI is kept on the root form's record: a button in a form at dpi 144 scales 10 to 15, and
  // a window outside any form falls back to SystemDpi.
  WindowData* form = window ? DataOf(GetAncestor(window, GA_ROOT)) : nullptr;
  return form && form->dpi > 0 ? form->dpi : SystemDpi();
}

// MulDiv rounds to the nearest value: at 120 dpi, Scale(10) is 12.5 rounded to 13.
int Scale(int value) { return MulDiv(value, SystemDpi(), 96); }
int Scale(HWND window, int value) { return MulDiv(value, DpiOf(window), 96); }

RECT FrameAt(DWORD style, DWORD ex_style, int dpi) {
  // Windows 10 1607 on: the frame as drawn at that DPI; before, the system's one frame.
  using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  // Looked up at run time and cached, so the program still loads where user32 lacks the function.
  static const auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  RECT frame{0, 0, 0, 0};
  // frame starts empty, so the adjusted rect is the frame alone, with negative left and top; if
  // the DPI call fails, the fallback ignores dpi.
  if (!adjust || !adjust(&frame, style, FALSE, ex_style, static_cast<UINT>(dpi))) {
    frame = RECT{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  }
  return frame;
}

WindowData* DataOf(HWND window) {
  return window ? static_cast<WindowData*>(GetPropW(window, kDataProperty)) : nullptr;
}

std::wstring WindowTextOf(HWND window) {
  // The reported length can be more than the text, so the count actually copied sets the size; a
  // failing call gives an empty string.
  int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

HFONT FontOf(HWND window) {
  return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
}

static void Subclass(HWND window, WindowData* data) {
  // The property is set before the procedure is swapped, so ControlProc finds the record from its
  // first message on.
  SetPropW(window, kDataProperty, data);
  data->original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
}

HWND CreateControlWindow(const wchar_t* window_class, DWORD style, DWORD ex_style,
                         TControl* control) {
  EnsureWindowClasses();
  TWinControl* parent = control->Parent();
  // A control whose parent has no window yet is created under the parking window.
  HWND parent_window = parent && parent->Widget() ? parent->Widget() : ParkingWindow();
  HWND window = CreateWindowExW(
      ex_style, window_class, L"", style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent_window,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(g_next_control_id++)), Instance(), nullptr);
  // Thrown before any record is allocated, so nothing is left to free.
  if (!window) throw Exception("无法创建 " + ToNarrow(window_class) + " 类的窗口");
  auto* data = new WindowData;
  data->control = control;
  Subclass(window, data);
  return window;
}

HWND RecreateControlWindow(HWND old, DWORD style) {
  HWND parent = GetParent(old);
  RECT r{};
  GetWindowRect(old, &r);
  // Converts screen coordinates to the parent's client coordinates, treating r's two corners as
  // two points.
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  wchar_t window_class[64] = {};
  GetClassNameW(old, window_class, 64);
  HWND window = CreateWindowExW(
      static_cast<DWORD>(GetWindowLongPtrW(old, GWL_EXSTYLE)), window_class,
      WindowTextOf(old).c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
      reinterpret_cast<HMENU>(GetWindowLongPtrW(old, GWLP_ID)), Instance(), nullptr);
  if (!window) throw Exception("无法重新创建窗口");
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(old)), FALSE);
  // Placed just after old in the z-order, which for child windows is also the tab order.
  SetWindowPos(window, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  auto* data = new WindowData;
  // Only the handlers, long edit, colour and tab rule carry over; after_frame, erase_face, font,
  // dpi and focus start at their defaults.
  if (WindowData* was = DataOf(old)) {
    data->control = was->control;
    data->on_command = was->on_command;
    data->on_context_menu = was->on_context_menu;
    data->on_message = was->on_message;
    data->long_edit = was->long_edit;
    data->system_color = was->system_color;
    data->tab_leaves = was->tab_leaves;
  }
  Subclass(window, data);
  return window;
}

void CallAfterAFrame(HWND window, std::function<void()> fn) {
  WindowData* data = DataOf(window);
  // A window without a record drops fn.
  if (!data) return;
  data->after_frame.push_back(std::move(fn));
  // SetTimer with the same id restarts the timer, so calls queued within one frame all run
  // together, one frame after the last of them.
  SetTimer(window, kFrameTimer, kFrameMs, nullptr);
}

void SetBusyCursor(HCURSOR cursor) {
  g_busy_cursor = cursor;
  ::SetCursor(cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace platform::win32

namespace platform {
bool WakeUiThread() {
  HWND helper = win32::g_helper.load();
  // Safe to call from any thread because it only posts; returns false before the helper window
  // exists or if the post fails.
  return helper && PostMessageW(helper, win32::kWakeMessage, 0, 0);
}
}  // namespace platform

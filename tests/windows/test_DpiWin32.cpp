// Both windows moved between monitors of other DPIs, as the system tells a per-monitor aware
// program (WM_DPICHANGED with the place it suggests): every control's rectangle and the font
// follow the layout scaled to the new DPI, and come back at 96; no caption is cut or runs
// under its neighbour, by the system's own measure of the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FormReader.h"
#include "tests/support/Layout.h"
#include "tests/windows/Win32TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

// After the layer's headers: platform/win32/Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"

namespace {

using testing_support::Collect;
using testing_support::Placed;

using testing_support::IntOf;
using testing_support::PropertyOf;
using testing_support::Wide;

constexpr UINT kDpiChanged = 0x02E0;        // WM_DPICHANGED
constexpr UINT kGetDpiScaledSize = 0x02E4;  // WM_GETDPISCALEDSIZE

int At(int value, int dpi) { return MulDiv(value, dpi, 96); }

RECT InParent(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::wstring TextOf(HWND w) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The caption as the system draws it in the control's own font: with the flags a static
// control draws a left-aligned label with (breaking lines where it must), in width.
RECT DrawnText(HWND w, const std::wstring& text, int width, UINT flags) {
  HDC dc = GetDC(w);
  HGDIOBJ was = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
  RECT r{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
  SelectObject(dc, was);
  ReleaseDC(w, dc);
  return r;
}

// Where the caption's ink ends, from the left of its box: the system draws it in the control's
// font on white, and the last column that is not white is read back.
int InkRight(HWND w, const std::wstring& text) {
  HDC screen = GetDC(w);
  HDC dc = CreateCompatibleDC(screen);
  const int width = 2000, height = 200;
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
  RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &all, DT_LEFT | DT_SINGLELINE);
  int right = 0;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
        right = x + 1;
        break;
      }
    }
  }
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(w, screen);
  return right;
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

class DpiWin32 : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testing_support::MakeProgramWindows();
    form_ = std::string(GetParam()) == "TFORMMAIN" ? static_cast<TForm*>(FormMain)
                                                   : static_cast<TForm*>(FormMD5Cmp);
    root_ = testing_support::LayoutOf(GetParam());
    Collect(root_, controls_);
    ASSERT_FALSE(controls_.empty());
  }

  // What the system does when the window reaches a monitor of dpi: it asks the window for
  // its size there (Windows 10 1703 on), or scales the outer size itself, and suggests a
  // place on that monitor.
  RECT Suggested(int from, int dpi) {
    HWND w = form_->Widget();
    RECT now{};
    GetWindowRect(w, &now);
    SIZE size{MulDiv(now.right - now.left, dpi, from), MulDiv(now.bottom - now.top, dpi, from)};
    SendMessageW(w, kGetDpiScaledSize, static_cast<WPARAM>(dpi), reinterpret_cast<LPARAM>(&size));
    return RECT{now.left + 40, now.top + 30, now.left + 40 + size.cx, now.top + 30 + size.cy};
  }

  void CheckAt(int dpi, const RECT& suggested) {
    HWND w = form_->Widget();
    RECT outer{};
    GetWindowRect(w, &outer);
    EXPECT_EQ(outer.left, suggested.left);
    EXPECT_EQ(outer.top, suggested.top);
    RECT client{};
    GetClientRect(w, &client);
    // The size the window asks the system for at this DPI, before it is moved there.
    SIZE asked{0, 0};
    const bool answered = SendMessageW(w, kGetDpiScaledSize, static_cast<WPARAM>(dpi),
                                       reinterpret_cast<LPARAM>(&asked)) != 0;
    if (PropertyOf(root_, "ClientWidth")) {
      // A window the user cannot size: its layout's client area, whatever the suggestion, and
      // the size it asks for is the one that gives it.
      EXPECT_EQ(client.right, At(IntOf(root_, "ClientWidth"), dpi));
      EXPECT_EQ(client.bottom, At(IntOf(root_, "ClientHeight"), dpi));
      // The frame the system gives such a window at this DPI, where it has the call.
      using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
      auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
      RECT frame{0, 0, 0, 0};
      auto style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
      auto ex = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_EXSTYLE));
      if (!adjust || !adjust(&frame, style, FALSE, ex, static_cast<UINT>(dpi))) {
        frame = RECT{0, 0, 0, 0};
        AdjustWindowRectEx(&frame, style, FALSE, ex);
      }
      EXPECT_TRUE(answered);
      EXPECT_EQ(asked.cx, At(IntOf(root_, "ClientWidth"), dpi) + frame.right - frame.left);
      EXPECT_EQ(asked.cy, At(IntOf(root_, "ClientHeight"), dpi) + frame.bottom - frame.top);
    } else {
      // A sizeable one leaves the size to the system, which scales what the user made of it.
      EXPECT_FALSE(answered);
      EXPECT_EQ(outer.right, suggested.right);
      EXPECT_EQ(outer.bottom, suggested.bottom);
    }

    for (const Placed& c : controls_) {
      SCOPED_TRACE(c.object->name);
      HWND cw = dynamic_cast<TControl*>(form_->FindComponent(c.object->name))->Widget();
      RECT r = InParent(cw);
      EXPECT_EQ(r.left, At(IntOf(*c.object, "Left"), dpi));
      EXPECT_EQ(r.top, At(IntOf(*c.object, "Top"), dpi));
      EXPECT_EQ(r.bottom - r.top, At(IntOf(*c.object, "Height"), dpi));
      const bool label = c.object->class_name == "TLabel";
      if (label) {
        EXPECT_GE(r.right - r.left, At(IntOf(*c.object, "Width"), dpi));
      } else {
        EXPECT_EQ(r.right - r.left, At(IntOf(*c.object, "Width"), dpi));
      }
      // Inside its parent's client area.
      RECT area{};
      GetClientRect(GetParent(cw), &area);
      EXPECT_LE(r.right, area.right);
      EXPECT_LE(r.bottom, area.bottom);

      // The form's font at this DPI: asked for and as the system made it.
      auto font = reinterpret_cast<HFONT>(SendMessageW(cw, WM_GETFONT, 0, 0));
      LOGFONTW wanted{};
      ASSERT_TRUE(GetObjectW(font, sizeof wanted, &wanted));
      EXPECT_EQ(wanted.lfHeight, At(IntOf(root_, "Font.Height"), dpi));
      HDC dc = GetDC(cw);
      HGDIOBJ was = SelectObject(dc, font);
      TEXTMETRICW made{};
      GetTextMetricsW(dc, &made);
      SelectObject(dc, was);
      ReleaseDC(cw, dc);
      // The font mapper may give a size a pixel off, a bitmap one's nearest.
      EXPECT_NEAR(made.tmHeight - made.tmInternalLeading, At(-IntOf(root_, "Font.Height"), dpi), 1);

      const std::wstring caption = TextOf(cw);
      if (!label || caption.empty()) continue;
      // One line, whole, in the label's box.
      RECT box{};
      GetClientRect(cw, &box);
      RECT drawn = DrawnText(cw, caption, box.right, DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS);
      RECT line = DrawnText(cw, caption, box.right, DT_LEFT | DT_SINGLELINE);
      EXPECT_EQ(drawn.bottom, line.bottom) << "the caption breaks into a second line";
      EXPECT_LE(drawn.right, box.right);
      EXPECT_LE(line.right, box.right);
      // Not under the control beside it: the caption's ink ends where the next control on its
      // row begins, or before.
      const int ink = r.left + InkRight(cw, caption);
      for (const Placed& other : controls_) {
        if (other.parent != c.parent || other.object == c.object) continue;
        HWND ow = dynamic_cast<TControl*>(form_->FindComponent(other.object->name))->Widget();
        RECT o = InParent(ow);
        const bool same_row = o.top < r.bottom && r.top < o.bottom;
        if (!same_row || o.left < r.left) continue;
        EXPECT_LE(ink, o.left) << "the caption runs " << ink - o.left << " px under "
                               << other.object->name;
      }
    }
  }

  TForm* form_ = nullptr;
  platform::LayoutObject root_;
  std::vector<Placed> controls_;
};

// To 144 dpi and back to 96, then through 120 and 192, and back to where it started.
TEST_P(DpiWin32, ControlsAndFontFollowTheMonitorsDpiAndBack) {
  const int start = SystemDpi();
  int from = start;
  for (int dpi : {144, 96, 120, 192, 96, start}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " dpi, from " + std::to_string(from));
    RECT suggested = Suggested(from, dpi);
    SendMessageW(form_->Widget(), kDpiChanged, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    CheckAt(dpi, suggested);
    from = dpi;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DpiWin32, ::testing::Values("TFORMMAIN", "TFORMMD5CMP"));

}  // namespace

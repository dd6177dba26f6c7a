// Forms: windows built from layout resources. As the class library's Forms unit does, this
// also gives the application and screen objects.
// What each backend defines of it is listed, with its contract, in platform/Backend.h.
#pragma once

#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/LayoutBinding.h"
#include "platform/Screen.h"
#include "platform/SysUtils.h"

enum TCloseAction : int { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

namespace platform {
// A form's font as its layout gives it; the backend draws every control of the form in it.
struct FormFont {
  std::string name;  // UTF-8; empty: the backend's default
  int height = 0;    // pixels; negative as layouts write character heights; 0: the default
  bool bold = false;
  bool italic = false;
};
}  // namespace platform

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

struct TWMDropFiles {
  UINT Msg;
  HDROP Drop;
  LRESULT Result;
};

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  int ClientWidth() const;
  int ClientHeight() const;
  TPosition Position() const { return position_; }
  TFormBorderStyle BorderStyle() const { return border_style_; }

  // Shows the window (non-modal) and brings it to the front.
  void Show();
  void Hide();
  // Closes as the title bar's close box does: OnClose decides; the default hides the form,
  // and closing the main form ends the application.
  void Close();
  bool Visible() const;

  // The window record that shell calls such as DragAcceptFiles take.
  HWND Handle() const;
  // Messages sent to the window; WM_DROPFILES is the one the backend delivers.
  virtual void WndProc(TMessage& Message);

  // Runs OnDestroy. Called by the application right before it deletes the form, while the
  // derived form, whose handler it is, still exists.
  void BeforeDestruction();

  bool ReadProperty(const platform::LayoutProperty& property) override;
  bool ReadEvent(const std::string& event, const TNotifyEvent& handler) override;
  void SetOnClose(TCloseEvent handler) { on_close_ = std::move(handler); }

  // Backend entry points.
  bool DoClose();  // false when OnClose refused (caNone)
  static TForm* FromHandle(HWND handle);
  // The window's monitor has another DPI (Win32; Qt scales a window itself, so there they do
  // nothing). The form takes the place the system suggests and draws its controls and font at
  // dpi; SizeAtDpi gives the outer size it wants there, false when any is right.
  void ChangeDpi(int dpi, int left, int top, int width, int height);
  bool SizeAtDpi(int dpi, int& width, int& height) const;

 protected:
  // Builds the window from the layout resource named resource: creates each control with
  // this form as owner and its enclosing object as parent, reads its properties, fills each
  // field and binds each event to the handler of that name. Throws EResourceError when the
  // resource is missing or names an unknown class, field, property or handler.
  void ReadLayout(const std::string& resource, const std::vector<LayoutField>& fields,
                  const std::vector<LayoutHandler>& handlers);

 private:
  friend class TApplication;
  bool ReadFontProperty(const platform::LayoutProperty& property);
  // The backend's part.
  void ApplyBounds() override;
  void ApplyCaption(const std::string& utf8);
  void ApplyFont();
  // Once every control exists: the font, tab chain, window kind and colour on the window.
  void FinishLayout();
  void PlaceForFirstShow();

  TPosition position_ = poDesigned;
  TFormBorderStyle border_style_ = bsSizeable;
  int border_icons_ = biSystemMenu | biMinimize | biMaximize;
  TFormStyle form_style_ = fsNormal;
  TColor color_ = clBtnFace;
  platform::FormFont font_;
  int client_width_ = -1, client_height_ = -1;
  bool placed_ = false;
  TNotifyEvent on_destroy_;
  TCloseEvent on_close_;
};

// Forms built from layout resources, the application object and the screen object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/SysUtils.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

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

// One field of a form that its layout resource fills: the component of that name, which must
// be of class T (or derived).
struct LayoutField {
  std::string name;
  std::function<bool(TComponent*)> bind;
};
template <class T>
LayoutField Field(const char* name, T*& slot) {
  return {name, [&slot](TComponent* c) { return (slot = dynamic_cast<T*>(c)) != nullptr; }};
}

// One handler a layout resource may name.
struct LayoutHandler {
  std::string name;
  TNotifyEvent notify;
  TCloseEvent close;
};
template <class F>
LayoutHandler Handler(const char* name, F* form, void (F::*method)(TObject*)) {
  return {name, [form, method](TObject* s) { (form->*method)(s); }, {}};
}
template <class F>
LayoutHandler Handler(const char* name, F* form, void (F::*method)(TObject*, TCloseAction&)) {
  return {name, {}, [form, method](TObject* s, TCloseAction& a) { (form->*method)(s, a); }};
}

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

 protected:
  // Builds the window from the layout resource named resource: creates each control with
  // this form as owner and its enclosing object as parent, reads its properties, fills each
  // field and binds each event to the handler of that name. Throws EResourceError when the
  // resource is missing or names an unknown class, field, property or handler.
  void ReadLayout(const std::string& resource, const std::vector<LayoutField>& fields,
                  const std::vector<LayoutHandler>& handlers);

 private:
  friend class TApplication;
  void ReadFontProperty(const platform::LayoutProperty& property);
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

// What a message box would show, and the answer a test gives it.
struct MessageBoxRequest {
  AnsiString text;
  AnsiString caption;
  UINT flags;
};
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Sets up the backend (the locale, the GUI). Safe to call more than once.
  void Initialize();
  const AnsiString& Title() const { return title_; }
  // The program's name to the desktop and the caption of the exception box.
  void SetTitle(const AnsiString& title);

  // Constructs a form of class T owned by the application and stores it in ref. The first
  // form created is the main form. Exceptions from the form's construction propagate.
  template <class T>
  void CreateForm(T*& ref) {
    T* form = new T(this);
    ref = form;
    Adopt(form);
  }
  TForm* MainForm() const { return main_form_; }

  // Shows the main form and runs the message loop until the application terminates; then
  // closes the road from workers and destroys the forms (see Shutdown).
  void Run();
  // Ends the message loop.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The standard exception box: the message under the title with the stop icon.
  void ShowException(const Exception* e);
  // A modal box; returns the button chosen.
  int MessageBox(const char* Text, const char* Caption, int Flags);

  // Test seam: when set, message boxes are not shown; the handler sees each and answers it.
  void SetMessageBoxHandler(MessageBoxHandler handler) {
    message_box_handler_ = std::move(handler);
  }
  // Test seam: runs once the message loop has started.
  void SetOnRunStarted(std::function<void()> fn) { on_run_started_ = std::move(fn); }

  // The forms, after the loop ended: when no worker thread is alive they are destroyed;
  // otherwise they are only hidden and the process is about to end without waiting.
  void Shutdown();

 private:
  void Adopt(TForm* form);
  int ShowMessageBox(const MessageBoxRequest& request);  // the backend's modal box

  AnsiString title_;
  TForm* main_form_ = nullptr;
  std::vector<TForm*> forms_;
  bool terminated_ = false;
  bool initialized_ = false;
  MessageBoxHandler message_box_handler_;
  std::function<void()> on_run_started_;
};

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
  void ApplyCursor(TCursor cursor);
  std::atomic<TCursor> cursor_{crDefault};
  bool override_active_ = false;
};

extern TApplication* Application;
extern TScreen* Screen;

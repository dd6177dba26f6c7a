// What a backend provides.
//
// The program and the layer's neutral core (platform/*.cpp) never see a backend: CMake builds
// one, platform/qt/ with platform/posix/ on Linux or platform/win32/ on Windows, and each
// defines every function listed here, and no other function that a neutral header declares.
// Each section names the header that declares its functions and the file that defines them in
// each backend (qt/… or posix/… | win32/…); each entry is a declaration on a line of its own,
// then its contract, indented: what it does, who owns what it takes and returns, which thread
// may call it, what it REQUIRES. The test backend_index (tests/build/check_backend.py) holds
// this index to both backends' sources and to the objects of the one built.
//
// Unless an entry says otherwise: it REQUIRES the UI thread (the thread that called
// TApplication::Initialize), strings are in the narrow charset (platform/Types.h), what it
// returns is the caller's copy, and it throws nothing but std::bad_alloc.
//
// Besides these functions a backend gives:
// - api/NativeTypes.h: platform::NativeWidget, NativeAction and NativeMenu, what a control
//   holds; declared only, so that no system header reaches the program.
// - EntryPoint.cpp (built into the executable): main(), which calls the program's WinMain
//   and, while a TThread is alive (TThread::LiveCount), ends the process at once with
//   WinMain's code instead of returning, so no destructor runs under a running job.
//
// Only the layer includes this header.
#pragma once

namespace platform {

// ---- The UI thread (platform/UiThread.h) — qt/QtUiThread.cpp | win32/Win32Application.cpp
//
// bool IsUiThread()
//   Whether the calling thread is the UI thread; false on every thread until Initialize has
//   set up the GUI. Any thread, lock-free.

// ---- Its wake-up (platform/Backend.h) — qt/QtUiThread.cpp | win32/Win32Windows.cpp
//
// bool WakeUiThread()  (declared below)
//   Makes the message loop call DrainUiQueue soon, on the UI thread; false when there is no
//   loop to wake yet (the next hand-off asks again). One wake-up may serve many calls.
//   Any thread, holding the hand-off's lock: it must not wait for the UI thread.
bool WakeUiThread();

// ---- Application (platform/Application.h) — qt/QtApplication.cpp | win32/Win32Application.cpp
//
// void TApplication::Initialize()
//   Sets the locale (SetLocaleFromEnvironment) and sets up the GUI; the calling thread is the
//   UI thread from then on. Safe to call again (does nothing). Main thread, before any form.
// void TApplication::SetTitle(const AnsiString& title)
//   Stores the title and gives it to the desktop as the program's name where the system has
//   one (Qt: the application name, the window class). REQUIRES: Initialize has run (Qt names
//   only an application that exists, and Initialize does not give it the title later).
// void TApplication::Run()
//   Shows the main form, queues on_run_started_ (QueueOnUiThread) when set, runs the message
//   loop until Terminate, then calls Shutdown. Returns at once, via Shutdown, when already
//   terminated or there is no main form.
// void TApplication::Terminate()
//   Sets Terminated and ends the message loop.

// ---- The screen (platform/Screen.h) — qt/QtScreen.cpp | win32/Win32Screen.cpp
//
// void TScreen::ApplyCursor(TCursor cursor)
//   Stores cursor (Cursor() reads it) and shows it over every window of the program:
//   crAppStart the arrow with hourglass, crHourGlass the wait cursor; crDefault gives each
//   window its own cursor back.
//   Reached through SetCursor, which carries it here.

// ---- Message boxes (platform/Dialogs.h) — qt/QtDialogs.cpp | win32/Win32Dialogs.cpp
//
// int ShowMessageBox(const MessageBoxRequest& request, TForm* main_form)
//   Shows request modally, owned by the active window or else main_form (may be null; Win32
//   takes it only while it is visible), and returns the button chosen (IDOK). The text is
//   plain text, never markup, wrapped to fit the screen; the icon is the one its flags name.
//   Runs a nested message loop, so carried work runs meanwhile. Only MB_OK's button is asked
//   for: Qt shows OK whatever the flags.

// ---- Forms (platform/Forms.h) — qt/QtForms.cpp | win32/Win32Forms.cpp
//
// TForm::TForm(TComponent* Owner)
//   Makes the form's hidden top-level window; the form owns it. Throws Exception when the
//   system cannot make it.
// TForm::~TForm()
//   Destroys the form's components (their widgets are the window's children) before the
//   window goes with TControl's destructor.
// AnsiString TForm::Caption() const;  void TForm::SetCaption(const AnsiString& caption)
//   The window's title.
// int TForm::ClientWidth() const;  int TForm::ClientHeight() const
//   The client area's size now, in the system's pixels.
// void TForm::Show()
//   Places the form the first time (PlaceForFirstShow), shows it and brings it to the front;
//   a form other than the main one is first made to belong to the main form's window. A form
//   that was hidden gives the keyboard focus to the first control of its tab order that can
//   take it (Win32 also gives it back to the control that had it when the user returns).
// void TForm::ChangeDpi(int dpi, int left, int top, int width, int height)
//   Win32's WM_DPICHANGED: the font and every control at dpi, the window at the place
//   suggested; a form the user cannot size keeps its layout's client area at dpi. Qt: nothing,
//   as Qt scales a window to its screen itself.
// bool TForm::SizeAtDpi(int dpi, int& width, int& height) const
//   Win32's WM_GETDPISCALEDSIZE: the outer size a form the user cannot size needs at dpi;
//   false for a sizeable form, whose size the system scales. Qt: false.
// void TForm::Hide();  bool TForm::Visible() const
// void TForm::Close()
//   As the title bar's close box: DoClose decides, and the window hides when it agrees.
// void TForm::ApplyBounds()  (private, as those below)
//   Sizes the window to ClientWidth/ClientHeight where the layout gave them, else to
//   Width/Height; moves it to Left/Top when Position is poDesigned. Called while the layout
//   is read, so it must work on a hidden window.
// void TForm::ApplyCaption(const std::string& utf8)
//   The title as the layout gives it, in UTF-8 whatever the narrow charset.
// void TForm::ApplyFont()
//   Makes font_ the window's font; FinishLayout gives it to every control.
// void TForm::FinishLayout()
//   Once every control exists: the font on each control and each placed again, the tab
//   chain in TabOrder (ChildrenInTabOrder), the window's kind from BorderStyle, BorderIcons
//   and FormStyle, its colour, and its bounds.
// void TForm::PlaceForFirstShow()
//   Once: poScreenCenter centres the window on the screen's work area, poMainFormCenter on
//   the main form (on the screen for the main form itself).

// ---- Controls (platform/Controls.h) — qt/QtControls.cpp | win32/Win32Controls.cpp
//      (Win32: the memo's lines and readers in win32/Win32MemoLines.cpp, an edit box's long
//      text in win32/Win32LongEdit.cpp)
//
//   Each control's constructor makes its widget (SetWidget) and may throw Exception when
//   the system cannot. A caption, text or item given as std::string utf8 comes from a
//   layout, in UTF-8; one given as AnsiString is in the narrow charset and shows as such.
//
// TControl::~TControl()
//   Marks the control dead, so that its carried calls (TControl::RunOnUiThread) are
//   dropped, then destroys its widget.
// void TControl::SetWidget(NativeWidget* widget)
//   Takes ownership of widget; Win32 also destroys a widget set before (a memo's window made
//   again). Qt: drops are kept for the form that accepts files, never the widget.
// void TControl::SetParent(TWinControl* parent)
//   Stores parent and moves the widget into parent's widget (a null parent: out of every
//   window), placed at its bounds and shown. REQUIRES: parent is null or has its widget.
// void TControl::ApplyBounds()
//   Places the widget at Left, Top, Width, Height of the parent's client area (Win32: scaled
//   from 96 dpi).
// bool TControl::Enabled() const;  void TControl::SetEnabled(bool value)
//   Enabled is true while there is no widget.
// void TControl::SetAccessibleName(const AnsiString& name)
//   The name a screen reader gives the control. Win32 ignores it: the system names its
//   controls by their captions and the labels before them.
//
// TLabel::TLabel(TComponent*);  AnsiString TLabel::Caption() const;
// void TLabel::SetCaption(const AnsiString&);  void TLabel::ApplyCaption(const std::string& utf8)
// void TLabel::ApplyBounds()
//   As TControl's, but while AutoSize is on the label is at least as wide as its caption in
//   the font it shows; a caption set places it again.
// TGroupBox::TGroupBox(TComponent*);  AnsiString TGroupBox::Caption() const;
// void TGroupBox::SetCaption(const AnsiString&);  void TGroupBox::ApplyCaption(const std::string&)
//   A frame with its caption set into the top line; the controls inside are its widget's
//   children, Tab goes into them.
// TButton::TButton(TComponent*);  AnsiString TButton::Caption() const;
// void TButton::SetCaption(const AnsiString&);  void TButton::ApplyCaption(const std::string&)
//   A push button; a press, Space or Return while it has the focus runs OnClick (SafeCall).
// void TButton::Click()
//   As a press: nothing while disabled.
// TCheckBox::TCheckBox(TComponent*);  AnsiString TCheckBox::Caption() const;
// void TCheckBox::ApplyCaption(const std::string&)
// bool TCheckBox::Checked() const;  void TCheckBox::SetChecked(bool value)
//
// TEdit::TEdit(TComponent*)
//   A one-line box without a length limit.
// AnsiString TEdit::Text() const
//   bytes_ while the box still shows what was last set (even bytes the charset cannot
//   show); otherwise what it shows, a character the charset cannot hold as '?'.
// AnsiString TEdit::ExactText() const
//   As Text, but throws EConvertError instead of giving a '?' (Win32: Text, as its narrow
//   strings hold every character).
// void TEdit::ApplyText(const AnsiString& text)
//   Sets bytes_ and shows text. Reached through SetText, which carries it here.
// void TEdit::ApplyLayoutText(const std::string& utf8)
// bool TEdit::ReadOnly() const;  void TEdit::SetReadOnly(bool value)
// void TEdit::ApplyColor()
//   Shows color_ as the box's background, read-only or not.
// AnsiString TEdit::ShownBytes() const
//   What the box shows of bytes_: a read-only box shows it escaped (platform/ShownNames.h).
//
// TMemo::TMemo(TComponent*);  TMemo::~TMemo()
//   A multi-line box without a length limit whose right button, menu key and Shift+F10 open
//   PopupMenu (at the caret from the keyboard), through Popup under SafeCall.
// TStrings* TMemo::Lines() const
//   The memo's lines, owned by the memo: a TMemo::MemoLines, a class of the backend's own.
// bool TMemo::ReadOnly() const;  void TMemo::SetReadOnly(bool value)
//   Read-only still lets the user select with the mouse and the keyboard.
// void TMemo::ApplyScrollBars();  void TMemo::ApplyHideSelection();  void TMemo::ApplyWordWrap()
//   Make scroll_bars_, hide_selection_ and word_wrap_ what the widget shows (Win32 makes the
//   window again, as the system reads them only then).
//
// TProgressBar::TProgressBar(TComponent*)
//   A bar without text, range 0..100 at 0.
// void TProgressBar::Refresh()
//   Shows ShownRange() on the widget, touching it only where it differs.
// void TProgressBar::AfterAFrame(std::function<void()> fn)
//   Runs fn on the UI thread about 16 ms from now, or never if the widget goes first.
//
// TMenuItem::TMenuItem(TComponent*);  TMenuItem::~TMenuItem()
//   Makes the item's NativeAction, which the item owns; a command choice runs OnClick
//   (SafeCall) unless disabled.
// AnsiString TMenuItem::Caption() const;  void TMenuItem::SetCaption(const AnsiString&)
// void TMenuItem::ApplyCaption(const std::string& utf8)
// bool TMenuItem::Enabled() const;  void TMenuItem::SetEnabled(bool value)
// void TMenuItem::Click()
//   As choosing the item: runs OnClick unless disabled.
// TPopupMenu::TPopupMenu(TComponent*);  TPopupMenu::~TPopupMenu()
//   Makes the NativeMenu, which the popup owns.
// void TPopupMenu::Add(TMenuItem* item)
//   Appends item to the menu. item stays its owner's; destroying it takes it out of the menu.
// void TPopupMenu::Popup(int x, int y)
//   Runs DoPopup (OnPopup), then opens the menu at the screen point and returns without
//   waiting for a choice (Win32: it opens from the form's message loop, and only for a popup
//   that a form owns).

// ---- The result list's lines (platform/Controls.h) — qt/QtControls.cpp | win32/Win32MemoLines.cpp
//
// TMemo::MemoLines::MemoLines(TMemo* memo)
// void TMemo::MemoLines::Add(const AnsiString& s)
//   Appends s as one line, scrolls to it and moves the caret there; callable from any
//   thread, it goes through TControl::RunOnUiThread. Win32: a line past 8,192 characters shows
//   its ends with a note between them; every reader here still gives it whole.
// int TMemo::MemoLines::Count() const
// AnsiString TMemo::MemoLines::Strings(int index) const
//   Line index: the bytes added while the line still shows them, "" out of range.
// AnsiString TMemo::MemoLines::Text() const
//   Every line followed by the system's line break (LF on Linux, CR LF on Windows).
// void TMemo::MemoLines::Clear()
// static bool TMemo::BreaksLineAt(char32_t code)
//   Whether the memo's widget starts a new line at the character; any thread.
// AnsiString TMemo::SelText() const
//   The selected text, lines joined by "\n"; "" when nothing is selected.
// void TMemo::SetSelection(int start, int length);  void TMemo::SelectAll()
//   In characters of the text as SelText gives it: a line break counts once.

// ---- The clipboard (platform/Clipbrd.h) — qt/QtClipboard.cpp | win32/Win32Clipboard.cpp
//
// TClipboard* Clipboard()
//   The one clipboard object, which lives as long as the process.
// void TClipboard::SetAsText(const AnsiString& text);  AnsiString TClipboard::AsText() const;
// void TClipboard::Clear()
//   Throw EClipboardException("Cannot open clipboard") when the system refuses (Win32 tries
//   for about 100 ms while another program holds it).

// ---- At exit (platform/Backend.h) — qt/QtClipboard.cpp | win32/Win32Clipboard.cpp
//
// void KeepClipboardAfterExit()  (declared below)
//   At exit, before the windows go: what the program put on the clipboard is handed to whoever
//   keeps it once the program has gone (the desktop's clipboard manager), where the system needs
//   that done. May run the message loop for up to 5 s (Qt on X11); Win32 has nothing to do.
void KeepClipboardAfterExit();

// ---- Drops (platform/ShellAPI.h) — qt/QtShellAPI.cpp | win32/Win32ShellAPI.cpp
//
// void DragAcceptFiles(HWND window, BOOL accept)
//   window is a form's Handle(); while accept, a drop of local files on it reaches the form's
//   WndProc as WM_DROPFILES with a new drop handle, taken as a copy.
// UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size)
//   As ShellAPI.h says; reads the handle only. A null drop gives 0.
// void DragFinish(HDROP drop)
//   Releases drop, which the WM_DROPFILES handler owns until then. A null drop is ignored.

// ---- Strings (platform/SysUtils.h) — posix/Charset.cpp | win32/Charset.cpp
//
//   All of these may be called from any thread, except SetLocaleFromEnvironment. (The
//   system's error texts are each backend's own: posix/PosixError.h's SystemErrorText,
//   win32/Win32Error.h's Win32ErrorText.)
//
// void SetLocaleFromEnvironment()
//   Sets the process's locale as SysUtils.h says. Before other threads start: setlocale is
//   not safe beside them.
// std::string NarrowCharset();  bool NarrowCharsetIsUtf8()
//   Win32: always UTF-8 (the program's narrow strings there are UTF-8).
// bool DecodeCharacter(const AnsiString& s, std::size_t at, char32_t& code, std::size_t& size)
// AnsiString Utf8ToAnsi(const std::string& utf8)
// AnsiString TypedTextBytes(const AnsiString& text)
// AnsiString AnsiLowerCase(const AnsiString& s)
//   As SysUtils.h says.

// ---- The file stream (platform/ReadAhead.h) — posix/FileStream.cpp | win32/FileStream.cpp
//
// std::unique_ptr<ReadAheadStream> OpenFileStream(const AnsiString& path)
//   Opens path read-only, sharing it with readers, writers (and on Win32 deleters), by the
//   exact name (Win32: wide, long paths included). Throws EFOpenError naming path and the
//   system's reason, also for a folder or anything without contents to read. The caller owns
//   the stream. Any thread.
// std::unique_ptr<RingSync> NewRingSync()
//   A new lock with two conditions for one stream; the caller owns it. Throws std::bad_alloc
//   or std::system_error. Any thread.

// ---- Its system read (platform/FileStream.h) — posix/FileStream.cpp | win32/FileStream.cpp
//
// ReadResult TFileStream::SystemRead(SystemHandle file, void* buffer, unsigned long count)
//   One read(2) | ReadFile of count bytes at the file's offset, not retried; the reason as
//   errno | GetLastError(). Win32: a pipe whose writer has gone gives 0, the end, as a file
//   does. Any thread.

}  // namespace platform

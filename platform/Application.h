// The application object: start-up, the forms it owns, the message loop and its end, and the
// message boxes the program shows.
// What each backend defines of it is listed, with its contract, in platform/Backend.h.
#pragma once

#include <vector>

#include "platform/ApplicationSeam.h"
#include "platform/Classes.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

class TForm;

class TApplication : public TComponent, public TApplicationSeam {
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

  // The forms, after the loop ended: when no worker thread is alive they are destroyed;
  // otherwise they are only hidden and the process is about to end without waiting.
  void Shutdown();

 private:
  void Adopt(TForm* form);

  AnsiString title_;
  TForm* main_form_ = nullptr;
  std::vector<TForm*> forms_;
  bool terminated_ = false;
  bool initialized_ = false;
};

extern TApplication* Application;

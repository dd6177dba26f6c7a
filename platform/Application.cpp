// What the application object does whatever the backend.
#include "platform/Application.h"

#include "platform/Backend.h"
#include "platform/Forms.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"

// Never destroyed: workers still running at exit may reach it until the process ends.
TApplication* Application = new TApplication;

TApplication::TApplication() : TComponent(nullptr) {}
TApplication::~TApplication() = default;

void TApplication::Adopt(TForm* form) {
  forms_.push_back(form);
  if (!main_form_) main_form_ = form;
}

void TApplication::Shutdown() {
  platform::CloseUi();
  std::vector<TForm*> forms;
  forms.swap(forms_);
  for (TForm* f : forms) f->Hide();
  // The windows are gone from the screen; what was copied stays on the desktop.
  platform::KeepClipboardAfterExit();
  if (TThread::LiveCount() > 0) {
    // A job still reads the windows' fields: keep their memory.
    return;
  }
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    (*it)->BeforeDestruction();
    delete *it;
  }
  main_form_ = nullptr;
}

void TApplication::ShowException(const Exception* e) {
  MessageBox(e ? e->Message().c_str() : "", title_.c_str(), MB_ICONSTOP | MB_OK);
}

int TApplication::MessageBox(const char* Text, const char* Caption, int Flags) {
  MessageBoxRequest request{Text ? Text : "", Caption ? Caption : "", static_cast<UINT>(Flags)};
  if (message_box_handler_) return message_box_handler_(request);
  return platform::ShowMessageBox(request, main_form_);
}

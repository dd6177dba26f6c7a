// The program's start: the application object, its two windows, the message loop.
#include "platform/Forms.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  try {
    try {
      Application->Initialize();
      Application->SetTitle("Quillmere!");
      Application->CreateForm(FormMain);
      Application->CreateForm(FormMD5Cmp);
      Application->Run();
    } catch (const Exception& exception) {
      Application->ShowException(&exception);
    } catch (...) {
      try {
        throw Exception("");
      } catch (const Exception& exception) {
        Application->ShowException(&exception);
      }
    }
  } catch (...) {
    // Showing the failure failed too; the exit code stays 0.
  }
  return 0;
}

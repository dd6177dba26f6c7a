// The main window: drop target, string input, progress of a file digest, result list.
#pragma once

#include "platform/Forms.h"

class TFormMain : public TForm {
 public:
  TMemo* mmoMD5 = nullptr;
  TGroupBox* grp1 = nullptr;
  TGroupBox* grp2 = nullptr;
  TLabel* lbl1 = nullptr;
  TLabel* lbl2 = nullptr;
  TEdit* edtMD5FileName = nullptr;
  TProgressBar* pbMD5Process = nullptr;
  TEdit* edtMD5String = nullptr;
  TButton* btnMD5StrCompute = nullptr;
  TPopupMenu* pm1 = nullptr;
  TMenuItem* mniMD5CMP = nullptr;
  TMenuItem* mniCopy = nullptr;

  explicit TFormMain(TComponent* Owner);

  void btnMD5StrComputeClick(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void pm1Popup(TObject* Sender);
  void mniCopyClick(TObject* Sender);
  void mniMD5CMPClick(TObject* Sender);

 protected:
  // Routes WM_DROPFILES, which the constructor enables with DragAcceptFiles, to WMDropFiles and
  // hands back its Result; every other message goes to TForm::WndProc.
  void WndProc(TMessage& Message) override;

 private:
  // Puts only the last dropped name in edtMD5FileName and starts a TMD5File; a drop of no files
  // changes nothing, and failures are shown to the user.
  void WMDropFiles(TWMDropFiles& Message);
};

extern TFormMain* FormMain;

// The comparison window: tells whether two digest texts are the same.
#pragma once

#include "platform/Forms.h"

class TFormMD5Cmp : public TForm {
 public:
  TLabel* Label1 = nullptr;
  TEdit* edtMD51 = nullptr;
  TLabel* lbl1 = nullptr;
  TEdit* edtMD52 = nullptr;
  TButton* btnMD5Cmp = nullptr;
  TButton* btnClose = nullptr;
  TCheckBox* chkCaseSen = nullptr;

  explicit TFormMD5Cmp(TComponent* Owner);

  void btnCloseClick(TObject* Sender);
  void btnMD5CmpClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
};

extern TFormMD5Cmp* FormMD5Cmp;

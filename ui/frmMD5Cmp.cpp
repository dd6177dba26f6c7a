#include "ui/frmMD5Cmp.h"

TFormMD5Cmp* FormMD5Cmp = nullptr;

TFormMD5Cmp::TFormMD5Cmp(TComponent* Owner) : TForm(Owner) {
  ReadLayout("TFORMMD5CMP",
             {Field("Label1", Label1), Field("edtMD51", edtMD51), Field("lbl1", lbl1),
              Field("edtMD52", edtMD52), Field("btnMD5Cmp", btnMD5Cmp), Field("btnClose", btnClose),
              Field("chkCaseSen", chkCaseSen)},
             {Handler("btnCloseClick", this, &TFormMD5Cmp::btnCloseClick),
              Handler("btnMD5CmpClick", this, &TFormMD5Cmp::btnMD5CmpClick),
              Handler("FormClose", this, &TFormMD5Cmp::FormClose)});
}

// Each box's text exactly, or the standard exception box: two texts that differ only in
// characters the charset lacks would both read as '?' and compare as the same.
void TFormMD5Cmp::btnMD5CmpClick(TObject* /*Sender*/) {
  AnsiString a = Trim(edtMD51->ExactText());
  AnsiString b = Trim(edtMD52->ExactText());
  if (!chkCaseSen->Checked()) {
    a = AnsiLowerCase(a);
    b = AnsiLowerCase(b);
  }
  if (a == b) {
    Application->MessageBox(Utf8ToAnsi("两个MD5值相同").c_str(), Utf8ToAnsi("比较结果").c_str(),
                            MB_ICONINFORMATION);
  } else {
    Application->MessageBox(Utf8ToAnsi("两个MD5值不相同").c_str(), Utf8ToAnsi("比较结果").c_str(),
                            MB_ICONWARNING);
  }
}

void TFormMD5Cmp::btnCloseClick(TObject* /*Sender*/) { Close(); }

void TFormMD5Cmp::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
  edtMD51->SetText("");
  edtMD52->SetText("");
  chkCaseSen->SetChecked(false);
}

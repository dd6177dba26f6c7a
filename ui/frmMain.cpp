#include "ui/frmMain.h"

#include <vector>

#include "jobs/MD5File.h"
#include "jobs/MD5Str.h"
#include "platform/Clipbrd.h"
#include "platform/ShellAPI.h"
#include "ui/frmMD5Cmp.h"

TFormMain* FormMain = nullptr;

TFormMain::TFormMain(TComponent* Owner) : TForm(Owner) {
  ReadLayout("TFORMMAIN",
             {Field("mmoMD5", mmoMD5), Field("grp1", grp1), Field("grp2", grp2),
              Field("lbl1", lbl1), Field("lbl2", lbl2), Field("edtMD5FileName", edtMD5FileName),
              Field("pbMD5Process", pbMD5Process), Field("edtMD5String", edtMD5String),
              Field("btnMD5StrCompute", btnMD5StrCompute), Field("pm1", pm1),
              Field("mniMD5CMP", mniMD5CMP), Field("mniCopy", mniCopy)},
             {Handler("btnMD5StrComputeClick", this, &TFormMain::btnMD5StrComputeClick),
              Handler("FormDestroy", this, &TFormMain::FormDestroy),
              Handler("pm1Popup", this, &TFormMain::pm1Popup),
              Handler("mniCopyClick", this, &TFormMain::mniCopyClick),
              Handler("mniMD5CMPClick", this, &TFormMain::mniMD5CMPClick)});
  // No label or group names the list on the window; a screen reader says this.
  mmoMD5->SetAccessibleName(Utf8ToAnsi("结果列表"));
  DragAcceptFiles(Handle(), TRUE);
}

void TFormMain::WndProc(TMessage& Message) {
  if (Message.Msg == WM_DROPFILES) {
    TWMDropFiles drop{Message.Msg, reinterpret_cast<HDROP>(Message.WParam), 0};
    WMDropFiles(drop);
    Message.Result = drop.Result;
    return;
  }
  TForm::WndProc(Message);
}

// Runs a handler's steps; what fails is reported to the user and starts nothing.
template <class Steps>
static void Guarded(Steps steps) {
  try {
    steps();
  } catch (const Exception& e) {
    Application->ShowException(&e);
  } catch (...) {
    Application->MessageBox(Utf8ToAnsi("有错误发生！").c_str(), Utf8ToAnsi("提示").c_str(),
                            MB_ICONERROR);
  }
}

void TFormMain::WMDropFiles(TWMDropFiles& Message) {
  Guarded([&] {
    HDROP drop = Message.Drop;
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    // Each name replaces the one before: the last of the drop is the one hashed. The name is
    // taken whole, however long: a cut path would open another file, or none.
    std::vector<char> name(1, '\0');
    for (UINT i = 0; i < count; ++i) {
      UINT length = DragQueryFileA(drop, i, nullptr, 0);
      name.assign(length + 1, '\0');
      DragQueryFileA(drop, i, name.data(), length + 1);
    }
    DragFinish(drop);
    if (count == 0) return;
    edtMD5FileName->SetText(AnsiString(name.data()));
    new TMD5File(false);
  });
}

void TFormMain::btnMD5StrComputeClick(TObject* /*Sender*/) {
  Guarded([] { new TMD5Str(false); });
}

void TFormMain::FormDestroy(TObject* /*Sender*/) { Application->Terminate(); }

void TFormMain::pm1Popup(TObject* /*Sender*/) {
  mniCopy->SetEnabled(!mmoMD5->SelText().empty());
  mniMD5CMP->SetEnabled(true);
}

void TFormMain::mniCopyClick(TObject* /*Sender*/) { Clipboard()->SetAsText(mmoMD5->SelText()); }

void TFormMain::mniMD5CMPClick(TObject* /*Sender*/) {
  FormMD5Cmp->edtMD51->SetText(Trim(mmoMD5->SelText()));
  FormMD5Cmp->Show();
}

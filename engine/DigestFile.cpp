// The file digest as the file job runs it: the main window's progress bar shows how far it
// has come. Apart from Xmd5.cpp so that the engine itself needs no window.
#include "engine/Xmd5.h"
#include "ui/frmMain.h"

namespace {

class TBarProgress final : public TDigestProgress {
 public:
  void Start(int max) override {
    bar_ = FormMain->pbMD5Process;
    bar_->SetMax(max);
    bar_->SetPosition(0);
  }
  void Step(int count) override { bar_->StepBy(count); }

 private:
  TProgressBar* bar_ = nullptr;
};

}  // namespace

char* TMD5Context::DigestFile(const char* path, char* out) {
  TBarProgress progress;
  return DigestFile(path, out, progress);
}

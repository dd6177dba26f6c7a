// The file digest as the file job runs it: the main window's progress bar shows how far it
// has come. Apart from Xmd5.cpp so that the engine itself needs no window.
#include <optional>

#include "engine/Xmd5.h"
#include "ui/frmMain.h"

namespace {

// A track of its own on the bar, so that digests running at once each keep their position and
// the bar shows the newest one still running.
class TBarProgress final : public TDigestProgress {
 public:
  void Start(int max) override {
    track_.emplace(*FormMain->pbMD5Process);
    track_->SetMax(max);
    track_->SetPosition(0);
  }
  // However far it has come, the bar cannot tell: it shows that the digest runs.
  void StartUnsized() override {
    Start(0);
    track_->SetBusy();
  }
  void Step(int count) override { track_->StepBy(count); }
  void Finish() override { track_->Finish(); }

 private:
  std::optional<TProgressBar::TTrack> track_;
};

}  // namespace

char* TMD5Context::DigestFile(const char* path, char* out) {
  TBarProgress progress;
  return DigestFile(path, out, progress);
}

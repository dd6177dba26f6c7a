#include "tests/support/TestSupport.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/Thread.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace testing_support {

bool WaitUntil(const std::function<bool()>& cond, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!cond()) {
    if (timer.elapsed() > timeout_ms) return cond();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

void Pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

MessageBoxRecorder::MessageBoxRecorder() {
  Application->SetMessageBoxHandler([this](const MessageBoxRequest& r) {
    shown_.push_back(r);
    return IDOK;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { Application->SetMessageBoxHandler(nullptr); }

ProgramWindows::ProgramWindows() {
  FormMain = new TFormMain(nullptr);
  FormMD5Cmp = new TFormMD5Cmp(nullptr);
  FormMain->Show();
}

ProgramWindows::~ProgramWindows() {
  EXPECT_TRUE(WaitUntil([] { return TThread::LiveCount() == 0; }, 60000))
      << "jobs still running at the end of the test";
  Pump(30);  // let the last carried writes land
  delete FormMD5Cmp;
  FormMD5Cmp = nullptr;
  FormMain->BeforeDestruction();
  delete FormMain;
  FormMain = nullptr;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillmere-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::string cmd = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << path_;
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::string path = path_ + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string Md5sumOfFile(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  quoted += "'";
  FILE* p = popen(("md5sum < " + quoted).c_str(), "r");
  if (!p) return "";
  char buf[64] = {};
  size_t n = fread(buf, 1, 32, p);
  pclose(p);
  std::string hex(buf, n);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

std::string OpenSslMd5(const std::string& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr);
  static const char* kHex = "0123456789ABCDEF";
  std::string hex;
  for (unsigned int i = 0; i < len; ++i) {
    hex += kHex[md[i] >> 4];
    hex += kHex[md[i] & 15];
  }
  return hex;
}

std::vector<std::string> ResultLines() {
  std::vector<std::string> lines;
  TStrings* list = FormMain->mmoMD5->Lines();
  for (int i = 0; i < list->Count(); ++i) lines.push_back(list->Strings(i));
  return lines;
}

}  // namespace testing_support

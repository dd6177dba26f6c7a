// A test-only drag source: a small window that, pressed with the mouse, starts a real
// drag carrying a text/uri-list of the files named on its command line, as a file manager
// does. Each path goes into the list as its exact bytes, percent-escaped.
//
//   qm_dragsource [--title T] [--at X,Y] [--once] [--allow-move] [--remove-at N PATH]
//                 [--stall-at N | --die-at N] [--uri URI]... FILE...
//
//   --title T  window title (default "qm_dragsource"), for xdotool search --name
//   --at X,Y   where to put the window (default 20,20)
//   --once     quit 3 s after the first drag has ended (a drop target fetches the data once
//              the button is released, which is when the drag ends here)
//   --uri URI  put URI in the list as it is (say, a remote URL), in order with the files
//   --allow-move  offer a move too, as a file manager does (Qt then proposes a move while
//              Shift is held); without it only copy and link are offered
//   --remove-at N PATH  remove PATH just before the list is handed over for the Nth time
//              (a target asks on entering, and may ask again on the drop): the file is gone
//              before the target's open, with no race
//   --stall-at N  asked for the list the Nth time, answer nothing for a minute (the whole
//              program stalls, as a hung file manager does)
//   --die-at N    asked for the list the Nth time, end at once without answering
//
// Prints "ready" once the window is shown, "asked N" each time a target asks for the list and
// "served N" once it is handed over,
// and after each drag "keys held: KEYS" (the modifiers down as it ended: shift, control, alt,
// or none) and then "drag ended: ACTION", the action the target accepted, so a script can
// wait for any of them.
#include <unistd.h>

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/FileUri.h"

namespace {

// A name given relative to the current folder is dropped as the file manager would: whole.
std::string AbsoluteFileUri(std::string path) {
  if (path.empty() || path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
  }
  return testing_support::FileUri(path);
}

// Counts the fetches of the list, and removes a file at the one asked for.
class UriListData : public QMimeData {
 public:
  UriListData(QByteArray uri_list, int remove_at, std::string remove_path, int stall_at, int die_at)
      : uri_list_(std::move(uri_list)),
        remove_at_(remove_at),
        remove_path_(std::move(remove_path)),
        stall_at_(stall_at),
        die_at_(die_at) {}
  QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }

 protected:
  QVariant retrieveData(const QString& mimetype, QMetaType) const override {
    if (mimetype != QStringLiteral("text/uri-list")) return {};
    ++served_;
    std::printf("asked %d\n", served_);
    std::fflush(stdout);
    if (served_ == die_at_) ::_exit(0);
    if (served_ == stall_at_) ::sleep(60);
    if (served_ == remove_at_ && ::unlink(remove_path_.c_str()) != 0) std::perror("unlink");
    std::printf("served %d\n", served_);
    std::fflush(stdout);
    return uri_list_;
  }

 private:
  QByteArray uri_list_;
  int remove_at_;
  std::string remove_path_;
  int stall_at_;
  int die_at_;
  mutable int served_ = 0;
};

const char* ActionName(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction:
      return "copy";
    case Qt::MoveAction:
      return "move";
    case Qt::LinkAction:
      return "link";
    case Qt::IgnoreAction:
      return "ignore";
    default:
      return "other";
  }
}

std::string KeysHeld() {
  Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  std::string keys;
  if (mods & Qt::ShiftModifier) keys += "shift ";
  if (mods & Qt::ControlModifier) keys += "control ";
  if (mods & Qt::AltModifier) keys += "alt ";
  if (keys.empty()) return "none";
  keys.pop_back();
  return keys;
}

class Source : public QWidget {
 public:
  Source(QByteArray uri_list, int count, bool once, bool allow_move, int remove_at,
         std::string remove_path, int stall_at, int die_at)
      : uri_list_(std::move(uri_list)),
        once_(once),
        allow_move_(allow_move),
        remove_at_(remove_at),
        remove_path_(std::move(remove_path)),
        stall_at_(stall_at),
        die_at_(die_at) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("drag %1 item(s) from here").arg(count));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    setMinimumSize(200, 120);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xE0, 0x80));
    setPalette(pal);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    auto* mime = new UriListData(uri_list_, remove_at_, remove_path_, stall_at_, die_at_);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    Qt::DropActions offered = Qt::CopyAction | Qt::LinkAction;
    if (allow_move_) offered |= Qt::MoveAction;
    Qt::DropAction result = drag->exec(offered, Qt::CopyAction);
    std::printf("keys held: %s\n", KeysHeld().c_str());
    std::printf("drag ended: %s\n", ActionName(result));
    std::fflush(stdout);
    // The target still asks for the data after the release; stay to answer.
    if (once_) QTimer::singleShot(3000, qApp, &QCoreApplication::quit);
  }

 private:
  QByteArray uri_list_;
  bool once_;
  bool allow_move_;
  int remove_at_;
  std::string remove_path_;
  int stall_at_;
  int die_at_;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: qm_dragsource [--title T] [--at X,Y] [--once] [--allow-move] "
               "[--remove-at N PATH] [--stall-at N | --die-at N] [--uri URI]... FILE...\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  QString title = QStringLiteral("qm_dragsource");
  int x = 20, y = 20;
  bool once = false;
  bool allow_move = false;
  int remove_at = 0;
  std::string remove_path;
  int stall_at = 0;
  int die_at = 0;
  std::string list;
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--title" && i + 1 < argc) {
      title = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--at" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d,%d", &x, &y) != 2) Usage();
    } else if (arg == "--once") {
      once = true;
    } else if (arg == "--allow-move") {
      allow_move = true;
    } else if (arg == "--remove-at" && i + 2 < argc) {
      remove_at = std::atoi(argv[++i]);
      remove_path = argv[++i];
      if (remove_at <= 0) Usage();
    } else if (arg == "--stall-at" && i + 1 < argc) {
      stall_at = std::atoi(argv[++i]);
      if (stall_at <= 0) Usage();
    } else if (arg == "--die-at" && i + 1 < argc) {
      die_at = std::atoi(argv[++i]);
      if (die_at <= 0) Usage();
    } else if (arg == "--uri" && i + 1 < argc) {
      list += std::string(argv[++i]) + "\r\n";
      ++count;
    } else if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
      Usage();
    } else {
      list += AbsoluteFileUri(arg) + "\r\n";
      ++count;
    }
  }
  if (count == 0) Usage();

  QApplication app(argc, argv);
  Source source(QByteArray(list.data(), static_cast<qsizetype>(list.size())), count, once,
                allow_move, remove_at, remove_path, stall_at, die_at);
  source.setWindowTitle(title);
  source.move(x, y);
  source.show();
  QTimer::singleShot(0, [] {
    std::printf("ready\n");
    std::fflush(stdout);
  });
  return app.exec();
}

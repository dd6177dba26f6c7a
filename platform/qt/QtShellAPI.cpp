// The layer's drop calls on Qt: a form window takes a drop of local files as the shell's drop
// handle for its WM_DROPFILES handler.
#include <unistd.h>

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "platform/DropNames.h"
#include "platform/Forms.h"
#include "platform/SafeCall.h"
#include "platform/ShellAPI.h"
#include "platform/qt/QtFormWindow.h"

struct HDROP__ {
  std::vector<std::string> names;
};

namespace platform {
namespace {

// Whatever the source proposes (Shift asks for a move): a hashing tool only reads what is
// dropped, and a source told "moved" may delete it.
void AcceptAsCopy(QDropEvent* event) {
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

std::vector<std::string> LocalPaths(const QMimeData* mime) {
  if (!mime || !mime->hasFormat(QStringLiteral("text/uri-list"))) return {};
  QByteArray raw = mime->data(QStringLiteral("text/uri-list"));
  return LocalPathsFromUriList(std::string(raw.constData(), static_cast<size_t>(raw.size())),
                               HostName());
}

}  // namespace

void FormWindow::dragEnterEvent(QDragEnterEvent* event) {
  entered_names_.clear();
  if (accepts_files_) entered_names_ = LocalPaths(event->mimeData());
  if (!entered_names_.empty()) {
    AcceptAsCopy(event);
  } else {
    event->ignore();
  }
}

void FormWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (accepts_files_) AcceptAsCopy(event);
}

void FormWindow::dragLeaveEvent(QDragLeaveEvent*) { entered_names_.clear(); }

void FormWindow::dropEvent(QDropEvent* event) {
  if (!accepts_files_) return;
  // A drop with no entering before it (a synthesised one) is asked for its data now.
  std::vector<std::string> names =
      entered_names_.empty() ? LocalPaths(event->mimeData()) : std::move(entered_names_);
  entered_names_.clear();
  if (names.empty()) {
    event->ignore();  // nothing local: remote URLs are not files
    return;
  }
  AcceptAsCopy(event);
  auto* drop = new HDROP__{std::move(names)};
  TMessage message{WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0, 0};
  SafeCall([this, &message] { form_->WndProc(message); });
}

}  // namespace platform

void DragAcceptFiles(HWND window, BOOL accept) {
  TForm* form = TForm::FromHandle(window);
  if (form) static_cast<platform::FormWindow*>(form->Widget())->SetAcceptsFiles(accept != FALSE);
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
  if (!drop) return 0;
  return platform::AnswerDragQuery(
      static_cast<UINT>(drop->names.size()), [drop](UINT i) { return drop->names[i]; }, index,
      buffer, size);
}

void DragFinish(HDROP drop) { delete drop; }

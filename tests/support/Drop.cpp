/*
 * Delivers files to the main window as a file manager's drag would: a text/uri-list, then enter,
 * move and drop events sent synchronously to the window's widget at its centre.
 */
#include "tests/support/Drop.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include "tests/support/Failures.h"
#include "tests/support/FileUri.h"
#include "ui/frmMain.h"

namespace testing_support {

bool DropFilesOnMainWindow(const std::vector<std::string>& paths) {
  std::string list;
  // Each URI ends in CRLF, as text/uri-list lines do.
  for (const std::string& path : paths) list += FileUri(path) + "\r\n";
  QMimeData mime;
  mime.setData(QStringLiteral("text/uri-list"),
               QByteArray(list.data(), static_cast<qsizetype>(list.size())));
  // Qt gives a drop to the widget that accepted the drag's entry, so the drag enters first.
  QWidget* target = FormMain->Widget();
  QPoint at(target->width() / 2, target->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  bool taken = enter.isAccepted();
  if (!taken) ReportFailure("the main window refused the drag of " + list);
  QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  // A refused drop makes the result false even when the entry was accepted.
  if (!drop.isAccepted()) {
    ReportFailure("the main window refused the drop of " + list);
    taken = false;
  }
  return taken;
}

}  // namespace testing_support

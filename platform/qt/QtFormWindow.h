// The top-level widget of a form: turns Qt's window events into the form's.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

class TForm;

namespace platform {

class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm* form) : form_(form) {}
  void SetAcceptsFiles(bool value) {
    accepts_files_ = value;
    setAcceptDrops(value);
  }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TForm* form_;
  bool accepts_files_ = false;
  // The local paths of the drag over the window, as its entering fetched them: the drop takes
  // these, so a source that stalls or dies once it is dropped is never asked again.
  std::vector<std::string> entered_names_;
};

}  // namespace platform

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/SafeCall.h"
#include "platform/ShownNames.h"
#include "platform/UiThread.h"
#include "platform/qt/QtCharset.h"
#include "platform/qt/QtColors.h"
#include "platform/qt/QtLongLineEdit.h"
#include "platform/qt/QtMemoDocument.h"

using platform::FromQString;
using platform::FromUtf8;
using platform::ToQString;

// ---- TControl

TControl::~TControl() {
  alive_->store(false);
  delete widget_;
}

void TControl::SetWidget(QWidget* widget) {
  widget_ = widget;
  // Drops belong to the form that accepts files, never to a box that would paste them.
  widget_->setAcceptDrops(false);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget_)) {
    area->viewport()->setAcceptDrops(false);
  }
}

void TControl::SetParent(TWinControl* parent) {
  parent_ = parent;
  if (widget_) {
    widget_->setParent(parent && parent->Widget() ? parent->Widget() : nullptr);
    ApplyBounds();
    if (parent) widget_->show();
  }
}

void TControl::ApplyBounds() {
  if (widget_) widget_->setGeometry(left_, top_, width_, height_);
}

bool TControl::Enabled() const { return widget_ ? widget_->isEnabled() : true; }
void TControl::SetEnabled(bool value) {
  if (widget_) widget_->setEnabled(value);
}

void TControl::SetAccessibleName(const AnsiString& name) {
  widget_->setAccessibleName(ToQString(name));
}

// ---- TLabel

TLabel::TLabel(TComponent* Owner) : TControl(Owner) { SetWidget(new QLabel); }
AnsiString TLabel::Caption() const { return FromQString(static_cast<QLabel*>(Widget())->text()); }
void TLabel::SetCaption(const AnsiString& caption) {
  static_cast<QLabel*>(Widget())->setText(ToQString(caption));
  ApplyBounds();
}
void TLabel::ApplyCaption(const std::string& utf8) {
  static_cast<QLabel*>(Widget())->setText(FromUtf8(utf8));
  ApplyBounds();
}

// A label sizes itself to its caption (AutoSize, on unless the layout turns it off): the
// fallback fonts draw some captions wider than the layout's design-time width.
void TLabel::ApplyBounds() {
  QWidget* w = Widget();
  if (!w) return;
  int width = Width();
  if (auto_size_) width = std::max(width, w->sizeHint().width());
  w->setGeometry(Left(), Top(), width, Height());
}

// ---- TGroupBox

TGroupBox::TGroupBox(TComponent* Owner) : TWinControl(Owner) {
  auto* box = new QGroupBox;
  // The layouts place controls from the box's top edge, with the title set into the frame's
  // top line; the default Qt look puts the title above the frame, over those controls.
  box->setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 3px; margin-top: 6px; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
      " left: 8px; padding: 0px 2px; }"));
  SetWidget(box);
}
AnsiString TGroupBox::Caption() const {
  return FromQString(static_cast<QGroupBox*>(Widget())->title());
}
void TGroupBox::SetCaption(const AnsiString& caption) {
  static_cast<QGroupBox*>(Widget())->setTitle(ToQString(caption));
}
void TGroupBox::ApplyCaption(const std::string& utf8) {
  static_cast<QGroupBox*>(Widget())->setTitle(FromUtf8(utf8));
}

// ---- TButton

TButton::TButton(TComponent* Owner) : TWinControl(Owner) {
  auto* button = new QPushButton;
  // A focused button takes Return and Enter as well as Space, as desktop users expect.
  button->setAutoDefault(true);
  SetWidget(button);
  QObject::connect(button, &QPushButton::clicked, [this] {
    if (on_click_) platform::SafeCall([this] { on_click_(this); });
  });
}
AnsiString TButton::Caption() const {
  return FromQString(static_cast<QPushButton*>(Widget())->text());
}
void TButton::SetCaption(const AnsiString& caption) {
  static_cast<QPushButton*>(Widget())->setText(ToQString(caption));
}
void TButton::Click() { static_cast<QPushButton*>(Widget())->click(); }
void TButton::ApplyCaption(const std::string& utf8) {
  static_cast<QPushButton*>(Widget())->setText(FromUtf8(utf8));
}

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* Owner) : TWinControl(Owner) { SetWidget(new QCheckBox); }
AnsiString TCheckBox::Caption() const {
  return FromQString(static_cast<QCheckBox*>(Widget())->text());
}
bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Widget())->isChecked(); }
void TCheckBox::SetChecked(bool value) { static_cast<QCheckBox*>(Widget())->setChecked(value); }
void TCheckBox::ApplyCaption(const std::string& utf8) {
  static_cast<QCheckBox*>(Widget())->setText(FromUtf8(utf8));
}

// ---- TEdit

TEdit::TEdit(TComponent* Owner) : TWinControl(Owner) { SetWidget(new platform::LongLineEdit); }

namespace {
platform::LongLineEdit* LineEdit(QWidget* widget) {
  return static_cast<platform::LongLineEdit*>(widget);
}
}  // namespace

// A read-only box shows a name for reading: escaped where it would look like another
// (platform/ShownNames.h); what it gives back is still the exact bytes.
AnsiString TEdit::ShownBytes() const { return ReadOnly() ? platform::ShownName(bytes_) : bytes_; }

AnsiString TEdit::Text() const {
  const QString& shown = LineEdit(Widget())->Whole();
  // Unchanged since set: the exact bytes, even those the charset cannot show.
  if (shown == ToQString(ShownBytes())) return bytes_;
  return FromQString(shown);
}

AnsiString TEdit::ExactText() const {
  const QString& shown = LineEdit(Widget())->Whole();
  if (shown == ToQString(ShownBytes())) return bytes_;
  return platform::FromQStringExact(shown);
}

void TEdit::ApplyText(const AnsiString& text) {
  bytes_ = text;
  LineEdit(Widget())->SetWhole(ToQString(ShownBytes()));
}

bool TEdit::ReadOnly() const { return static_cast<QLineEdit*>(Widget())->isReadOnly(); }
void TEdit::SetReadOnly(bool value) {
  if (value == ReadOnly()) return;
  const bool unchanged = LineEdit(Widget())->Whole() == ToQString(ShownBytes());
  static_cast<QLineEdit*>(Widget())->setReadOnly(value);
  if (unchanged) LineEdit(Widget())->SetWhole(ToQString(ShownBytes()));
}

void TEdit::ApplyLayoutText(const std::string& utf8) {
  bytes_ = FromQString(FromUtf8(utf8));
  LineEdit(Widget())->SetWhole(FromUtf8(utf8));
}

void TEdit::ApplyColor() {
  QPalette pal = Widget()->palette();
  pal.setColor(QPalette::Base, platform::ToQColor(color_, pal));
  Widget()->setPalette(pal);
}

// ---- TMemo

class TMemo::MemoLines : public TStrings {
 public:
  explicit MemoLines(TMemo* memo) : memo_(memo) {}
  QPlainTextEdit* Edit() const { return static_cast<QPlainTextEdit*>(memo_->Widget()); }

  void Add(const AnsiString& s) override {
    memo_->RunOnUiThread([this, s] { Append(s); });
  }
  int Count() const override {
    QTextDocument* doc = Edit()->document();
    int lines = doc->blockCount() - soft_breaks_;
    return doc->lastBlock().text().isEmpty() ? lines - 1 : lines;
  }
  AnsiString Strings(int index) const override {
    const QTextDocument* doc = Edit()->document();
    QTextBlock first =
        soft_breaks_ == 0 ? doc->findBlockByNumber(index) : platform::FirstBlockOfLine(doc, index);
    QString shown = first.isValid() ? platform::LineText(first) : QString();
    // A line as added, while it still shows so: its exact bytes, even those the charset
    // cannot show.
    if (index >= 0 && static_cast<std::size_t>(index) < added_.size() &&
        shown == ToQString(added_[static_cast<std::size_t>(index)])) {
      return added_[static_cast<std::size_t>(index)];
    }
    return FromQString(shown);
  }
  AnsiString Text() const override {
    const QTextDocument* doc = Edit()->document();
    return FromQString(platform::JoinedText(doc, 0, doc->characterCount() - 1));
  }
  void Clear() override {
    added_.clear();
    soft_breaks_ = 0;
    Edit()->clear();
  }

 private:
  // The line goes in at the end with its line break; the caret follows it, so the list
  // scrolls to the newest line and drops the user's selection.
  void Append(const AnsiString& s) {
    QPlainTextEdit* edit = Edit();
    added_.resize(static_cast<std::size_t>(Count()));
    added_.push_back(s);
    soft_breaks_ += platform::AppendLine(edit->document(), ToQString(s));
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
  }

  TMemo* memo_;
  std::vector<AnsiString> added_;  // the bytes of each line, by line number
  int soft_breaks_ = 0;            // in the document, for lines past platform::kLongLine
};

namespace {

// The list hands out its selection as plain text only, on a copy and as the X selection. Qt's
// own renders it as HTML and Markdown too, in time that grows with the square of its length,
// on the UI thread: a long line would freeze the window as soon as another program pasted.
class PlainTextMemo : public QPlainTextEdit {
 protected:
  QMimeData* createMimeDataFromSelection() const override {
    auto* plain = new QMimeData;
    QTextCursor selection = textCursor();
    plain->setText(
        platform::JoinedText(document(), selection.selectionStart(), selection.selectionEnd()));
    return plain;
  }

  // A triple click selects the whole line, however many blocks hold it.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QPlainTextEdit::mouseDoubleClickEvent(e);
    double_click_.start();
    double_click_at_ = e->position().toPoint();
  }
  void mousePressEvent(QMouseEvent* e) override {
    const bool triple = e->button() == Qt::LeftButton && double_click_.isValid() &&
                        double_click_.elapsed() < QApplication::doubleClickInterval() &&
                        (e->position().toPoint() - double_click_at_).manhattanLength() <
                            QApplication::startDragDistance();
    QPlainTextEdit::mousePressEvent(e);
    if (!triple) return;
    double_click_.invalidate();
    QTextCursor line = textCursor();
    if (!line.hasSelection()) return;
    QTextBlock clicked = document()->findBlock(line.selectionStart());
    QTextBlock first = platform::FirstOfLine(clicked);
    QTextBlock last = platform::LastOfLine(clicked);
    if (first == last) return;
    // Qt's own triple click takes the line break after the block too, where there is one.
    int end = last.position() + last.length() - 1;
    if (line.selectionEnd() > clicked.position() + clicked.length() - 1 && last.next().isValid()) {
      ++end;
    }
    line.setPosition(first.position());
    line.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(line);
  }

 private:
  QElapsedTimer double_click_;
  QPoint double_click_at_;
};

// The keyboard's ways to a popup menu: the menu key, which the window system may also send as
// a context menu event of its own, and Shift+F10, which Qt on Linux leaves to the program.
bool OpensPopupMenu(const QEvent* e) {
  if (e->type() == QEvent::ContextMenu) {
    return static_cast<const QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard;
  }
  if (e->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<const QKeyEvent*>(e);
  Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  return (key->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
         (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

class KeyboardPopupFilter : public QObject {
 public:
  // open: shows the menu; false when there is none, and the event goes on as usual.
  KeyboardPopupFilter(QObject* parent, std::function<bool()> open)
      : QObject(parent), open_(std::move(open)) {}
  bool eventFilter(QObject*, QEvent* e) override { return OpensPopupMenu(e) && open_(); }

 private:
  std::function<bool()> open_;
};

// Where a menu opened from the keyboard goes: under the caret, not at the pointer, and never
// outside the visible text.
QPoint BelowCaret(const QPlainTextEdit* edit) {
  QRect caret = edit->cursorRect();
  QRect area = edit->viewport()->rect();
  return QPoint(std::clamp(caret.left(), area.left(), area.right()),
                std::clamp(caret.bottom() + 1, area.top(), area.bottom()));
}

}  // namespace

TMemo::TMemo(TComponent* Owner) : TWinControl(Owner), lines_(std::make_unique<MemoLines>(this)) {
  auto* edit = new PlainTextMemo;
  edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  SetWidget(edit);
  QObject::connect(edit, &QWidget::customContextMenuRequested, [this, edit](const QPoint& at) {
    if (!popup_menu_) return;
    // A scroll area reports the point in its viewport's coordinates.
    QPoint global = edit->viewport()->mapToGlobal(at);
    platform::SafeCall([this, global] { popup_menu_->Popup(global.x(), global.y()); });
  });
  edit->installEventFilter(new KeyboardPopupFilter(edit, [this, edit] {
    if (!popup_menu_) return false;
    if (!popup_menu_->Menu()->isVisible()) {
      QPoint global = edit->viewport()->mapToGlobal(BelowCaret(edit));
      platform::SafeCall([this, global] { popup_menu_->Popup(global.x(), global.y()); });
    }
    return true;
  }));
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() const { return lines_.get(); }

// QTextDocument starts a block at LF, CR, U+2029 and its frame marks U+FDD0 and U+FDD1; it
// breaks the line inside a block at U+2028.
bool TMemo::BreaksLineAt(char32_t code) {
  return code == U'\n' || code == U'\r' || code == QChar::LineSeparator ||
         code == QChar::ParagraphSeparator || code == 0xFDD0 || code == 0xFDD1;
}

AnsiString TMemo::SelText() const {
  auto* edit = static_cast<QPlainTextEdit*>(Widget());
  QTextCursor selection = edit->textCursor();
  return FromQString(
      platform::JoinedText(edit->document(), selection.selectionStart(), selection.selectionEnd()));
}

void TMemo::SetSelection(int start, int length) {
  auto* edit = static_cast<QPlainTextEdit*>(Widget());
  QTextDocument* doc = edit->document();
  QTextCursor cursor(doc);
  cursor.setPosition(platform::DocumentPosition(doc, start));
  cursor.setPosition(platform::DocumentPosition(doc, start + length), QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
}

void TMemo::SelectAll() { static_cast<QPlainTextEdit*>(Widget())->selectAll(); }

bool TMemo::ReadOnly() const { return static_cast<QPlainTextEdit*>(Widget())->isReadOnly(); }

void TMemo::SetReadOnly(bool value) {
  auto* edit = static_cast<QPlainTextEdit*>(Widget());
  edit->setReadOnly(value);
  // Read-only must still let the user select with the keyboard and mouse.
  if (value) {
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
}

void TMemo::ApplyScrollBars() {
  auto* edit = static_cast<QPlainTextEdit*>(Widget());
  bool v = scroll_bars_ == ssVertical || scroll_bars_ == ssBoth;
  bool h = scroll_bars_ == ssHorizontal || scroll_bars_ == ssBoth;
  edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::ApplyHideSelection() {
  if (hide_selection_) return;
  // Keep the selection as visible as when focused.
  auto* edit = static_cast<QPlainTextEdit*>(Widget());
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight,
               pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  edit->setPalette(pal);
}

void TMemo::ApplyWordWrap() {
  static_cast<QPlainTextEdit*>(Widget())->setLineWrapMode(word_wrap_ ? QPlainTextEdit::WidgetWidth
                                                                     : QPlainTextEdit::NoWrap);
}

// ---- TProgressBar

TProgressBar::TProgressBar(TComponent* Owner) : TWinControl(Owner) {
  auto* bar = new QProgressBar;
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  bar->setValue(0);
  SetWidget(bar);
}

void TProgressBar::AfterAFrame(std::function<void()> fn) {
  QTimer::singleShot(16, Widget(), std::move(fn));
}

void TProgressBar::Refresh() {
  auto* bar = static_cast<QProgressBar*>(Widget());
  const auto [lo, hi, pos, busy] = ShownRange();
  if (busy) {
    // Qt draws an empty range as busy.
    if (bar->minimum() != 0 || bar->maximum() != 0) bar->setRange(0, 0);
    return;
  }
  if (bar->minimum() != lo || bar->maximum() != hi) bar->setRange(lo, hi);
  if (bar->value() != pos) bar->setValue(pos);
}

// ---- TMenuItem

TMenuItem::TMenuItem(TComponent* Owner) : TComponent(Owner), action_(new QAction) {
  QObject::connect(action_, &QAction::triggered, [this] {
    if (on_click_) platform::SafeCall([this] { on_click_(this); });
  });
}
TMenuItem::~TMenuItem() { delete action_; }
AnsiString TMenuItem::Caption() const { return FromQString(action_->text()); }
void TMenuItem::SetCaption(const AnsiString& caption) { action_->setText(ToQString(caption)); }
bool TMenuItem::Enabled() const { return action_->isEnabled(); }
void TMenuItem::SetEnabled(bool value) { action_->setEnabled(value); }
void TMenuItem::Click() {
  if (action_->isEnabled()) action_->trigger();
}
void TMenuItem::ApplyCaption(const std::string& utf8) { action_->setText(FromUtf8(utf8)); }

// ---- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* Owner) : TComponent(Owner), menu_(new QMenu) {}
TPopupMenu::~TPopupMenu() { delete menu_; }

void TPopupMenu::Add(TMenuItem* item) {
  items_.push_back(item);
  menu_->addAction(item->Action());
}

void TPopupMenu::Popup(int x, int y) {
  DoPopup();
  // On Wayland a popup is placed relative to its parent window: its form's.
  if (auto* form = dynamic_cast<TForm*>(Owner())) {
    form->Widget()->winId();
    menu_->winId();
    menu_->windowHandle()->setTransientParent(form->Widget()->windowHandle());
  }
  menu_->popup(QPoint(x, y));
}

#include <QAction>
#include <algorithm>
#include <limits>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>
#include <limits>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/UiThread.h"
#include "platform/qt/QtCharset.h"
#include "platform/qt/QtLayoutValues.h"
#include "platform/qt/QtSafeCall.h"

using platform::FromQString;
using platform::LayoutProperty;
using platform::ToQString;

// ---- TControl

TControl::TControl(TComponent* Owner)
    : TComponent(Owner), alive_(std::make_shared<std::atomic<bool>>(true)) {}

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

void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  ApplyBounds();
}

void TControl::ApplyBounds() {
  if (widget_) widget_->setGeometry(left_, top_, width_, height_);
}

bool TControl::Enabled() const { return widget_ ? widget_->isEnabled() : true; }
void TControl::SetEnabled(bool value) {
  if (widget_) widget_->setEnabled(value);
}

void TControl::Carry(std::function<void()> fn) {
  std::shared_ptr<std::atomic<bool>> alive = alive_;
  platform::RunOnUiThread([alive, fn = std::move(fn)] {
    if (alive->load()) fn();
  });
}

bool TControl::ReadProperty(const LayoutProperty& p) {
  const std::string& n = p.name;
  using platform::kMaxCoordinate;
  using platform::kMaxExtent;
  using platform::kMinCoordinate;
  if (n == "Left") {
    SetBounds(platform::IntValue(p, kMinCoordinate, kMaxCoordinate), top_, width_, height_);
  } else if (n == "Top") {
    SetBounds(left_, platform::IntValue(p, kMinCoordinate, kMaxCoordinate), width_, height_);
  } else if (n == "Width") {
    SetBounds(left_, top_, platform::IntValue(p, 0, kMaxExtent), height_);
  } else if (n == "Height") {
    SetBounds(left_, top_, width_, platform::IntValue(p, 0, kMaxExtent));
  } else if (n == "TabOrder") {
    SetTabOrder(platform::IntValue(p, -1, kMaxExtent));
  } else if (n == "Enabled") {
    SetEnabled(platform::BoolValue(p));
  } else {
    return false;
  }
  return true;
}

// ---- TLabel

TLabel::TLabel(TComponent* Owner) : TControl(Owner) { SetWidget(new QLabel); }
AnsiString TLabel::Caption() const {
  return FromQString(static_cast<QLabel*>(Widget())->text());
}
void TLabel::SetCaption(const AnsiString& caption) {
  static_cast<QLabel*>(Widget())->setText(ToQString(caption));
  ApplyBounds();
}
bool TLabel::ReadProperty(const LayoutProperty& p) {
  if (p.name == "Caption") {
    static_cast<QLabel*>(Widget())->setText(platform::TextValue(p));
    ApplyBounds();
    return true;
  }
  if (p.name == "AutoSize") {
    auto_size_ = platform::BoolValue(p);
    ApplyBounds();
    return true;
  }
  return TControl::ReadProperty(p);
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
bool TGroupBox::ReadProperty(const LayoutProperty& p) {
  if (p.name == "Caption") {
    static_cast<QGroupBox*>(Widget())->setTitle(platform::TextValue(p));
    return true;
  }
  return TControl::ReadProperty(p);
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
bool TButton::ReadProperty(const LayoutProperty& p) {
  if (p.name == "Caption") {
    static_cast<QPushButton*>(Widget())->setText(platform::TextValue(p));
    return true;
  }
  return TControl::ReadProperty(p);
}
bool TButton::ReadEvent(const std::string& event, const TNotifyEvent& handler) {
  if (event != "OnClick") return false;
  on_click_ = handler;
  return true;
}

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* Owner) : TWinControl(Owner) { SetWidget(new QCheckBox); }
AnsiString TCheckBox::Caption() const {
  return FromQString(static_cast<QCheckBox*>(Widget())->text());
}
bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Widget())->isChecked(); }
void TCheckBox::SetChecked(bool value) { static_cast<QCheckBox*>(Widget())->setChecked(value); }
bool TCheckBox::ReadProperty(const LayoutProperty& p) {
  if (p.name == "Caption") {
    static_cast<QCheckBox*>(Widget())->setText(platform::TextValue(p));
  } else if (p.name == "Checked") {
    SetChecked(platform::BoolValue(p));
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
}

// ---- TEdit

TEdit::TEdit(TComponent* Owner) : TWinControl(Owner) {
  auto* edit = new QLineEdit;
  // Qt's default cuts text at 32,767 characters, silently: a pasted string would be hashed cut.
  edit->setMaxLength(std::numeric_limits<int>::max());
  SetWidget(edit);
}

AnsiString TEdit::Text() const {
  QString shown = static_cast<QLineEdit*>(Widget())->text();
  // Unchanged since set: the exact bytes, even those the charset cannot show.
  if (shown == ToQString(bytes_)) return bytes_;
  return FromQString(shown);
}

AnsiString TEdit::ExactText() const {
  QString shown = static_cast<QLineEdit*>(Widget())->text();
  if (shown == ToQString(bytes_)) return bytes_;
  return platform::FromQStringExact(shown);
}

void TEdit::SetText(const AnsiString& text) {
  Carry([this, text] { ApplyText(text); });
}

void TEdit::ApplyText(const AnsiString& text) {
  bytes_ = text;
  static_cast<QLineEdit*>(Widget())->setText(ToQString(text));
}

bool TEdit::ReadOnly() const { return static_cast<QLineEdit*>(Widget())->isReadOnly(); }
void TEdit::SetReadOnly(bool value) { static_cast<QLineEdit*>(Widget())->setReadOnly(value); }

bool TEdit::ReadProperty(const LayoutProperty& p) {
  if (p.name == "ReadOnly") {
    SetReadOnly(platform::BoolValue(p));
  } else if (p.name == "Text") {
    bytes_ = FromQString(platform::TextValue(p));
    static_cast<QLineEdit*>(Widget())->setText(platform::TextValue(p));
  } else if (p.name == "Color") {
    color_ = platform::ColorValue(p);
    QPalette pal = Widget()->palette();
    pal.setColor(QPalette::Base, platform::ToQColor(color_, pal));
    Widget()->setPalette(pal);
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
}

// ---- TMemo

class TMemo::MemoLines : public TStrings {
 public:
  explicit MemoLines(TMemo* memo) : memo_(memo) {}
  QPlainTextEdit* Edit() const { return static_cast<QPlainTextEdit*>(memo_->Widget()); }

  void Add(const AnsiString& s) override {
    memo_->Carry([this, s] { Append(s); });
  }
  int Count() const override {
    QTextDocument* doc = Edit()->document();
    int blocks = doc->blockCount();
    return doc->lastBlock().text().isEmpty() ? blocks - 1 : blocks;
  }
  AnsiString Strings(int index) const override {
    QString shown = Edit()->document()->findBlockByNumber(index).text();
    // A line as added, while it still shows so: its exact bytes, even those the charset
    // cannot show.
    if (index >= 0 && static_cast<std::size_t>(index) < added_.size() &&
        shown == ToQString(added_[static_cast<std::size_t>(index)])) {
      return added_[static_cast<std::size_t>(index)];
    }
    return FromQString(shown);
  }
  AnsiString Text() const override { return FromQString(Edit()->toPlainText()); }
  void Clear() override {
    added_.clear();
    Edit()->clear();
  }

 private:
  // The line goes in at the end with its line break; the caret follows it, so the list
  // scrolls to the newest line and drops the user's selection.
  void Append(const AnsiString& s) {
    QPlainTextEdit* edit = Edit();
    added_.resize(static_cast<std::size_t>(Count()));
    added_.push_back(s);
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToQString(s) + QLatin1Char('\n'));
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
  }

  TMemo* memo_;
  std::vector<AnsiString> added_;  // the bytes of each line, by line number
};

namespace {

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
  auto* edit = new QPlainTextEdit;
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
  QString selected = static_cast<QPlainTextEdit*>(Widget())->textCursor().selectedText();
  selected.replace(QChar(0x2029), QLatin1Char('\n'));
  return FromQString(selected);
}

void TMemo::SetSelection(int start, int length) {
  auto* edit = static_cast<QPlainTextEdit*>(Widget());
  QTextCursor cursor(edit->document());
  cursor.setPosition(start);
  cursor.setPosition(start + length, QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
}

void TMemo::SelectAll() { static_cast<QPlainTextEdit*>(Widget())->selectAll(); }

bool TMemo::ReadOnly() const { return static_cast<QPlainTextEdit*>(Widget())->isReadOnly(); }

bool TMemo::ReadProperty(const LayoutProperty& p) {
  auto* edit = static_cast<QPlainTextEdit*>(Widget());
  if (p.name == "ReadOnly") {
    edit->setReadOnly(platform::BoolValue(p));
    // Read-only must still let the user select with the keyboard and mouse.
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  } else if (p.name == "ScrollBars") {
    scroll_bars_ = platform::EnumValue<TScrollStyle>(
        p, {{"ssNone", ssNone}, {"ssHorizontal", ssHorizontal}, {"ssVertical", ssVertical},
            {"ssBoth", ssBoth}});
    bool v = scroll_bars_ == ssVertical || scroll_bars_ == ssBoth;
    bool h = scroll_bars_ == ssHorizontal || scroll_bars_ == ssBoth;
    edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  } else if (p.name == "HideSelection") {
    hide_selection_ = platform::BoolValue(p);
    if (!hide_selection_) {
      // Keep the selection as visible as when focused.
      QPalette pal = edit->palette();
      pal.setColor(QPalette::Inactive, QPalette::Highlight,
                   pal.color(QPalette::Active, QPalette::Highlight));
      pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   pal.color(QPalette::Active, QPalette::HighlightedText));
      edit->setPalette(pal);
    }
  } else if (p.name == "WordWrap") {
    word_wrap_ = platform::BoolValue(p);
    edit->setLineWrapMode(word_wrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  } else if (p.name == "PopupMenu") {
    popup_menu_name_ = platform::IdentValue(p);
    popup_menu_line_ = p.line;
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
}

void TMemo::ResolveReferences(TComponent& root) {
  if (popup_menu_name_.empty()) return;
  popup_menu_ = dynamic_cast<TPopupMenu*>(root.FindComponent(popup_menu_name_));
  if (!popup_menu_) {
    throw EResourceError("Layout error at line " + std::to_string(popup_menu_line_) + ": " +
                         Name() + ".PopupMenu names '" + popup_menu_name_ +
                         "', which is not a popup menu of the form");
  }
}

// ---- TProgressBar

TProgressBar::TProgressBar(TComponent* Owner) : TWinControl(Owner) {
  auto* bar = new QProgressBar;
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  bar->setValue(0);
  SetWidget(bar);
}

namespace {
// Each thread steps through a slot of its own, given out in turn.
int StepSlotOfThisThread(int count) {
  static std::atomic<unsigned> next{0};
  thread_local unsigned slot = next.fetch_add(1, std::memory_order_relaxed);
  return static_cast<int>(slot % static_cast<unsigned>(count));
}
}  // namespace

std::int64_t TProgressBar::StepsSinceBase() const {
  std::int64_t sum = 0;
  for (const StepSlot& s : step_slots_) sum += s.steps.load(std::memory_order_seq_cst);
  return sum;
}

int TProgressBar::Position() const {
  std::int64_t pos = base_.load(std::memory_order_relaxed) + StepsSinceBase();
  int lo = min_.load(std::memory_order_relaxed);
  int hi = max_.load(std::memory_order_relaxed);
  if (pos > hi) pos = hi;
  if (pos < lo) pos = lo;
  return static_cast<int>(pos);
}

void TProgressBar::SetMin(int value) {
  min_.store(value, std::memory_order_relaxed);
  RequestRefresh(true);
}

void TProgressBar::SetMax(int value) {
  max_.store(value, std::memory_order_relaxed);
  RequestRefresh(true);
}

void TProgressBar::SetPosition(int value) {
  int lo = min_.load(std::memory_order_relaxed);
  int hi = max_.load(std::memory_order_relaxed);
  if (value > hi) value = hi;
  if (value < lo) value = lo;
  base_.store(value, std::memory_order_relaxed);
  for (StepSlot& s : step_slots_) s.steps.store(0, std::memory_order_relaxed);
  RequestRefresh(true);
}

// One add to this thread's own slot and, most of the time, one read of a flag that rarely
// changes. Both are sequentially consistent, as are the refresh's clearing of the flag and its
// reads of the slots: either this read sees the flag cleared and asks again, or that refresh
// sees this step, so the last steps of a digest are always drawn. On x86 neither costs more
// than a relaxed one.
void TProgressBar::StepBy(int delta) {
  step_slots_[StepSlotOfThisThread(kStepSlots)].steps.fetch_add(delta, std::memory_order_seq_cst);
  if (!refresh_pending_.load(std::memory_order_seq_cst)) RequestRefresh(false);
}

// At most one refresh is pending; after one runs, the next waits ~16 ms, so the UI thread
// spends its time on the user however fast the bar is stepped.
void TProgressBar::RequestRefresh(bool now_on_ui) {
  if (now_on_ui && platform::IsUiThread()) {
    Refresh();
    return;
  }
  if (refresh_pending_.exchange(true, std::memory_order_acq_rel)) return;
  Carry([this] {
    Refresh();
    QTimer::singleShot(16, Widget(), [this] {
      refresh_pending_.store(false, std::memory_order_seq_cst);
      Refresh();
    });
  });
}

void TProgressBar::Refresh() {
  auto* bar = static_cast<QProgressBar*>(Widget());
  int lo = min_.load(std::memory_order_relaxed);
  int hi = max_.load(std::memory_order_relaxed);
  int pos = Position();
  // Qt animates an empty range as "busy"; an empty bar here is just still.
  if (hi <= lo) {
    if (lo == std::numeric_limits<int>::max()) --lo;
    hi = lo + 1;
  }
  if (bar->minimum() != lo || bar->maximum() != hi) bar->setRange(lo, hi);
  if (bar->value() != pos) bar->setValue(pos);
}

bool TProgressBar::ReadProperty(const LayoutProperty& p) {
  if (p.name == "Min") {
    SetMin(platform::IntValue(p));
  } else if (p.name == "Max") {
    SetMax(platform::IntValue(p));
  } else if (p.name == "Position") {
    SetPosition(platform::IntValue(p));
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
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
bool TMenuItem::ReadProperty(const LayoutProperty& p) {
  if (p.name == "Caption") {
    action_->setText(platform::TextValue(p));
  } else if (p.name == "Enabled") {
    SetEnabled(platform::BoolValue(p));
  } else {
    return false;
  }
  return true;
}
bool TMenuItem::ReadEvent(const std::string& event, const TNotifyEvent& handler) {
  if (event != "OnClick") return false;
  on_click_ = handler;
  return true;
}

// ---- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* Owner) : TComponent(Owner), menu_(new QMenu) {}
TPopupMenu::~TPopupMenu() { delete menu_; }

void TPopupMenu::Add(TMenuItem* item) {
  items_.push_back(item);
  menu_->addAction(item->Action());
}

void TPopupMenu::DoPopup() {
  if (on_popup_) on_popup_(this);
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

bool TPopupMenu::ReadProperty(const LayoutProperty& p) {
  if (p.name == "AutoHotkeys") {
    auto_hotkeys_ = platform::EnumValue<TAutoHotkeys>(
        p, {{"maAutomatic", maAutomatic}, {"maManual", maManual}, {"maParent", maParent}});
    return true;
  }
  return false;
}
bool TPopupMenu::ReadEvent(const std::string& event, const TNotifyEvent& handler) {
  if (event != "OnPopup") return false;
  on_popup_ = handler;
  return true;
}

#include "platform/qt/QtAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <climits>
#include <vector>

#include "platform/Controls.h"
#include "platform/qt/QtFormWindow.h"

namespace platform {
namespace {

// A caption read as a name: "MD5值1：" is said "MD5值1".
QString WithoutTrailingColon(QString text) {
  text = text.trimmed();
  while (text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(':'))) {
    text.chop(1);
    text = text.trimmed();
  }
  return text;
}

bool ShowsNoCaption(const TControl* c) {
  return dynamic_cast<const TEdit*>(c) || dynamic_cast<const TMemo*>(c) ||
         dynamic_cast<const TProgressBar*>(c);
}

// The layout's numbers decide, not the widgets': a label that sizes itself to a wider font
// still describes the box the layout put it beside.
TLabel* LabelBeside(const std::vector<TLabel*>& labels, const TControl* c) {
  TLabel* best = nullptr;
  int best_gap = INT_MAX;
  for (TLabel* l : labels) {
    if (l->Parent() != c->Parent()) continue;
    bool same_row = l->Top() < c->Top() + c->Height() && c->Top() < l->Top() + l->Height();
    int gap = c->Left() - (l->Left() + l->Width());
    if (!same_row || gap < 0 || gap >= best_gap) continue;
    if (static_cast<QLabel*>(l->Widget())->text().trimmed().isEmpty()) continue;
    best = l;
    best_gap = gap;
  }
  return best;
}

QAccessibleInterface* FormWindowAsWindow(const QString&, QObject* object) {
  auto* window = dynamic_cast<FormWindow*>(object);
  return window ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

}  // namespace

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&FormWindowAsWindow);
}

void NameCaptionlessControls(const TComponent& owner) {
  std::vector<TLabel*> labels;
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    if (auto* l = dynamic_cast<TLabel*>(owner.Components(i))) labels.push_back(l);
  }
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(owner.Components(i));
    if (!c || !ShowsNoCaption(c)) continue;
    QString name;
    if (TLabel* label = LabelBeside(labels, c)) {
      auto* shown = static_cast<QLabel*>(label->Widget());
      // With a buddy, Qt would draw an '&' in the caption as an underline instead.
      if (!shown->text().contains(QLatin1Char('&'))) shown->setBuddy(c->Widget());
      name = WithoutTrailingColon(shown->text());
    } else if (auto* group = dynamic_cast<TGroupBox*>(c->Parent())) {
      name = WithoutTrailingColon(static_cast<QGroupBox*>(group->Widget())->title());
    }
    if (!name.isEmpty()) c->Widget()->setAccessibleName(name);
  }
}

}  // namespace platform

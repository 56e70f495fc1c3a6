#include "ui/ProgressBar.h"

#include <QAccessibleWidget>

namespace {

// Qt's own accessible bar gives the position alone as its value text.
class AccessibleProgressBar : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit AccessibleProgressBar(ProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                               : QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text type) const override {
    return type == QAccessible::Value ? Bar()->text() : QAccessibleWidget::text(type);
  }
  QVariant currentValue() const override { return Bar()->value(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return Bar()->maximum(); }
  QVariant minimumValue() const override { return Bar()->minimum(); }
  QVariant minimumStepSize() const override { return 0; }

 private:
  const ProgressBar* Bar() const { return static_cast<const ProgressBar*>(widget()); }
};

QAccessibleInterface* AccessibleProgressBarFactory(const QString&, QObject* object) {
  if (auto* bar = dynamic_cast<ProgressBar*>(object)) return new AccessibleProgressBar(bar);
  return nullptr;
}

}  // namespace

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
  static const bool installed = (QAccessible::installFactory(AccessibleProgressBarFactory), true);
  (void)installed;
}

/*
 * Feeds a progress bar's state to screen readers in two ways: an accessible interface that answers
 * with the current numbers and text when asked, and a description that is pushed on change.
 * SetProgress and SetStatus both go through DescribeSoon, which uses one single-shot timer to
 * space the descriptions out.
 */
#include "ui/ProgressBar.h"

#include <QAccessibleWidget>
#include <QTimer>

namespace {

// Qt's own accessible bar gives the position alone as its value text.
class AccessibleProgressBar : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit AccessibleProgressBar(ProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: with two base classes, the void pointer must point at the value interface
    // part.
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
  // ProgressBar has no Q_OBJECT, so qobject_cast could not pick it out.
  if (auto* bar = dynamic_cast<ProgressBar*>(object)) return new AccessibleProgressBar(bar);
  return nullptr;
}

}  // namespace

const QString ProgressBar::kDescriptionLead = QStringLiteral("已查找的文件 / 文件总数：");

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent), describeTimer_(new QTimer(this)) {
  // The static installs the factory once per process, however many bars are made.
  static const bool installed = (QAccessible::installFactory(AccessibleProgressBarFactory), true);
  (void)installed;
  describeTimer_->setSingleShot(true);
  describeTimer_->setInterval(kDescriptionInterval);
  connect(describeTimer_, &QTimer::timeout, this, [this] {
    if (describePending_) Describe();
  });
}

void ProgressBar::SetProgress(int maximum, int position) {
  // The maximum goes first, since QProgressBar ignores a value outside its range: 20 would be lost
  // on a bar still ending at 10.
  setMaximum(maximum);
  setValue(position);
  DescribeSoon();
}

void ProgressBar::SetStatus(const QString& status) {
  if (status == status_) return;
  status_ = status;
  DescribeSoon();
}

// A change at 0 ms is described at once; changes at 300 and 700 ms only set the flag, and the
// timeout at 1000 ms describes the latest state once.
void ProgressBar::DescribeSoon() {
  if (describeTimer_->isActive())
    describePending_ = true;
  else
    Describe();
}

void ProgressBar::Describe() {
  describePending_ = false;
  setAccessibleDescription(status_.isEmpty() ? kDescriptionLead + text() : status_);
  describeTimer_->start();
}

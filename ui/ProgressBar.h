#pragma once
// JDT's bar. A run leaves it at maximum 0, position 0, which is an empty bar; QProgressBar would
// draw a range of 0..0 as an endless busy indicator, so that range is drawn as empty here. Its
// text, which is not drawn, is "i / n", and a screen reader reads it as the bar's value. The
// value interface of AT-SPI carries numbers only, so the accessible description says "i / n"
// too, at most once a second during a run: a reader speaks a changed description, and a faster
// one would leave it behind. Once the window has a status to say (a run going or ended, a drop),
// the description is that status instead, at the same pace.
#include <QProgressBar>
#include <QStyleOptionProgressBar>
#include <chrono>

class QTimer;

class ProgressBar : public QProgressBar {
 public:
  explicit ProgressBar(QWidget* parent = nullptr);

  QString text() const override { return QStringLiteral("%1 / %2").arg(value()).arg(maximum()); }

  // The run's progress, and with it the description (now, or once the interval has passed).
  void SetProgress(int maximum, int position);
  // The window's status, described in place of "i / n" (now, or once the interval has passed).
  void SetStatus(const QString& status);

  static constexpr std::chrono::milliseconds kDescriptionInterval{1000};
  static const QString kDescriptionLead;  // before "i / n"

 protected:
  void initStyleOption(QStyleOptionProgressBar* option) const override {
    QProgressBar::initStyleOption(option);
    if (option->minimum == option->maximum) {
      option->maximum = option->minimum + 1;
      option->progress = option->minimum;
    }
  }

 private:
  void Describe();
  void DescribeSoon();

  QTimer* const describeTimer_;
  bool describePending_ = false;
  QString status_;
};

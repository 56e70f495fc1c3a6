#pragma once
// JDT's bar. A run leaves it at maximum 0, position 0, which is an empty bar; QProgressBar would
// draw a range of 0..0 as an endless busy indicator, so that range is drawn as empty here. Its
// text, which is not drawn, is "i / n", and a screen reader reads it as the bar's value.
#include <QProgressBar>
#include <QStyleOptionProgressBar>

class ProgressBar : public QProgressBar {
 public:
  explicit ProgressBar(QWidget* parent = nullptr);

  QString text() const override { return QStringLiteral("%1 / %2").arg(value()).arg(maximum()); }

 protected:
  void initStyleOption(QStyleOptionProgressBar* option) const override {
    QProgressBar::initStyleOption(option);
    if (option->minimum == option->maximum) {
      option->maximum = option->minimum + 1;
      option->progress = option->minimum;
    }
  }
};

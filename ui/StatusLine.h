#pragma once
// The status line: one line of text on a group box's title row, right of the title, where no
// control of the form lies. A text too long for the row is cut with "…"; the whole text is the
// line's tooltip and what a screen reader reads.
#include <QLabel>

class QGroupBox;

class StatusLine : public QLabel {
 public:
  explicit StatusLine(QGroupBox* box);

  void SetStatus(const QString& text);
  const QString& Status() const { return status_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();

  QGroupBox* const box_;
  QString status_;
};

#pragma once
// Enter (or the keypad's Enter) on a focused button clicks it, as on Windows; Qt's buttons
// outside a dialog take only Space.
#include <QAbstractButton>
#include <QKeyEvent>
#include <QObject>

class EnterClicksButton : public QObject {
 public:
  static void Install(QAbstractButton* button) { button->installEventFilter(new EnterClicksButton(button)); }

 protected:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    auto* button = static_cast<QAbstractButton*>(watched);
    if (button->isEnabled()) button->click();
    return true;
  }
};

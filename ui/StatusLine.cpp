/*
 * Keeps a label fitted into the free part of a group box's title row. The full text stays in
 * status_, while the label itself holds only what fits, so each new text and each change of the
 * box's size, font or style goes through Place() again.
 */
#include "ui/StatusLine.h"

#include <QEvent>
#include <algorithm>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace {

// Between the box's title and the line, and between the line and the box's right edge.
constexpr int kGap = 12;
constexpr int kRightMargin = 6;

}  // namespace

StatusLine::StatusLine(QGroupBox* box) : QLabel(box), box_(box) {
  setObjectName(QStringLiteral("StatusLine"));
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  box_->installEventFilter(this);
  Place();
}

void StatusLine::SetStatus(const QString& text) {
  // Callers may repeat a status often; an unchanged one costs no new layout.
  if (text == status_) return;
  status_ = text;
  setToolTip(text);
  setAccessibleName(text);
  Place();
}

bool StatusLine::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::FontChange || type == QEvent::StyleChange)
      Place();
  }
  // The event is only watched, so the box still handles it.
  return QLabel::eventFilter(watched, event);
}

void StatusLine::Place() {
  QStyleOptionGroupBox option;
  option.initFrom(box_);
  option.text = box_->title();
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.textAlignment = box_->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (box_->isFlat()) option.features |= QStyleOptionFrame::Flat;
  const QRect title =
      box_->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box_);
  // QRect::right() is the last pixel inside, hence the 1: a title ending at pixel 67 puts the line
  // at 80.
  const int left = title.right() + 1 + kGap;
  // A box too narrow gives width 0, not a negative one.
  const int width = std::max(0, box_->width() - kRightMargin - left);
  const int height = std::max(title.height(), fontMetrics().height());
  // Centred on the title: 18 high against a title of 14 starts 2 pixels above it.
  setGeometry(left, title.top() + (title.height() - height) / 2, width, height);
  setText(fontMetrics().elidedText(status_, Qt::ElideRight, width));
  raise();
}

#include "ui/WindowAccessibility.h"

#include <QAccessibleWidget>
#include <QFrame>

namespace {

QAccessibleInterface* WindowRoles(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String("TForm1") && widget->isWindow())
    return new QAccessibleWidget(widget, QAccessible::Window);
  if (widget->metaObject() == &QFrame::staticMetaObject)
    return new QAccessibleWidget(widget, QAccessible::Grouping);
  return nullptr;
}

}  // namespace

void InstallWindowAccessibility() {
  static const bool installed = (QAccessible::installFactory(WindowRoles), true);
  (void)installed;
}

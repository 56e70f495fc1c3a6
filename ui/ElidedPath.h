#pragma once
// A path as it fits a row of a list: whole when it fits, else with its folder part cut in the
// middle, so that the file name, the part a user looks for, stays whole at the row's end. A name
// too wide on its own is cut in its own middle, keeping its start and its extension.
#include <QFontMetrics>
#include <QString>

QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width);

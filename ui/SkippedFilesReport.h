#pragma once
// The text that tells, once a run has ended, which listed files could not be read:
// "有 N 个文件无法读取，未被搜索：", one line "<path>：<reason>" per file (at most
// WindowRunSink::kSkippedKept), then "……另有 M 个" for the rest.
#include <QString>

#include "WindowRunSink.h"

QString SkippedFilesReport(const WindowRunSink::Report& report);

#pragma once
// The text that tells, once a run has ended, which listed files could not be read:
// "有 N 个文件无法读取，未被搜索：", one line "<path>：<reason>" per file (at most
// WindowRunSink::kSkippedKept), then "……另有 M 个" for the rest; and, in words of their own,
// which were read but could not be decided (the expression engine gave up on them):
// "有 N 个文件已读取，但未能判断是否包含所查找的文字：" and the same lines; and which were let go at
// the stop because a read of them did not answer (a hung share):
// "有 N 个文件读取时没有回应，停止时已放弃，未被搜索：", one line "<path>" per file. It is a notice,
// shown with ShowNoticeBox as it is.
#include <QString>
#include <string>
#include <vector>

#include "search/walk/DroppedItem.h"
#include "ui/WindowRunSink.h"

QString SkippedFilesReport(const WindowRunSink::Report& report);

// The text that tells, once the drops have been taken in, which folders could not be read:
// "有 N 个文件夹无法读取，其中的文件未被列出：", one line "<folder>：<reason>" per folder (at most
// WindowRunSink::kSkippedKept), then "……另有 M 个" for the rest.
QString UnreadableFoldersReport(const std::vector<UnreadableFolder>& folders);

// A reason as the user reads it: the system's messages (strerror) come in the locale's language
// and character set already; the search core's own few are given in Chinese.
QString SkipReasonText(const std::string& reason);

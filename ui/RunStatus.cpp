/*
 * Fills the Chinese status sentences with the counts it is handed; nothing is kept between calls.
 */
#include "ui/RunStatus.h"

QString RunningStatus(const RunCounts& c) {
  // Each arg() fills the lowest-numbered place left, so the calls must keep the order searched,
  // listed, found.
  return QStringLiteral("正在查找：已查找 %1 / %2 个文件，找到 %3 个")
      .arg(c.searched).arg(c.listed).arg(c.found);
}

QString StoppingStatus(const RunCounts& c) {
  return QStringLiteral("正在停止：已查找 %1 / %2 个文件，找到 %3 个")
      .arg(c.searched).arg(c.listed).arg(c.found);
}

QString EndedStatus(const RunCounts& c) {
  // No listed total here: 12 searched and 3 found give "共查找 12 个文件，找到 3 个".
  return QStringLiteral("查找完毕：共查找 %1 个文件，找到 %2 个").arg(c.searched).arg(c.found);
}

QString StoppedStatus(const RunCounts& c) {
  return QStringLiteral("查找已停止：已查找 %1 / %2 个文件，找到 %3 个")
      .arg(c.searched).arg(c.listed).arg(c.found);
}

QString FailedStatus(const RunCounts& c) {
  return QStringLiteral("查找出错而中止：已查找 %1 / %2 个文件，找到 %3 个")
      .arg(c.searched).arg(c.listed).arg(c.found);
}

QString DroppingStatus(long long listed) {
  return QStringLiteral("正在列出拖入的文件：已列出 %1 个").arg(listed);
}

QString DroppedStatus(long long listed) {
  return QStringLiteral("拖入的文件已列出：共 %1 个文件等待查找").arg(listed);
}

#pragma once
// What the status line says of the run and of the drops: while a run goes, how many of the
// listed files it has searched and how many it found; once it has ended, whether it ended or was
// stopped and the same counts; while drops are taken in, how many files are listed so far.
#include <QString>

struct RunCounts {
  long long searched = 0;  // files the run has searched (or could not read)
  long long listed = 0;    // files in the list to search
  long long found = 0;     // results
};

QString RunningStatus(const RunCounts& counts);
QString StoppingStatus(const RunCounts& counts);  // stop pressed, the file at hand still searched
QString EndedStatus(const RunCounts& counts);
QString StoppedStatus(const RunCounts& counts);
QString FailedStatus(const RunCounts& counts);    // an error ended it (as the exception box says)
QString DroppingStatus(long long listed);
QString DroppedStatus(long long listed);

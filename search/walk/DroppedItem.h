#pragma once
// Takes one dropped path into the list of files to search: a folder is expanded, a file is
// appended, and a path whose attributes cannot be read is skipped.
#include <functional>
#include <string>

#include "search/walk/FolderWalk.h"

class FileList;

// keepGoing, when given, is asked before each folder of an expansion; false ends it there.
void TakeDroppedItem(const std::string& path, FileList& list,
                     const std::function<bool()>& keepGoing = nullptr,
                     FolderReadAheadUse readAhead = FolderReadAheadUse::WhenReadsBlock);

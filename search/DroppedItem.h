#pragma once
// Takes one dropped path into the list of files to search: a folder is expanded, a file is
// appended, and a path whose attributes cannot be read is skipped.
#include <string>

class FileList;

void TakeDroppedItem(const std::string& path, FileList& list);

#pragma once
// File-name parts of a path text; "/" is the only separator.
#include <string>

// What follows the last "/" ("b.txt" for "/a/b.txt").
std::string ExtractFileName(const std::string& path);
// Everything up to and including the last "/" ("/a/" for "/a/b.txt").
std::string ExtractFilePath(const std::string& path);

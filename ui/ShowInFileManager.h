#pragma once
// "Open the folder" that shows the file: where the desktop's file manager offers
// org.freedesktop.FileManager1 on the session bus, its ShowItems opens the folder with the file
// selected; elsewhere, or when the call fails, the folder opens as a double-click opens a file.
#include <string>

void ShowInFileManager(const std::string& path);

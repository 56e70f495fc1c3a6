#pragma once
// What the window puts on the clipboard. A path is shown decoded as UTF-8, as on the screen.
#include <string>

// The copy commands: the text alone, so that what is pasted is that text, also in a file manager.
void CopyToClipboard(const std::string& text);

// Ctrl+C on a listed file copies it as a file manager copies a file: its path as text, and beside
// it its URL, as file managers (text/uri-list) and browsers (text/x-moz-url: the URL and a title
// on two lines, UTF-16) take it. The URL keeps the name's exact bytes, also where they are not
// UTF-8.
void CopyFileToClipboard(const std::string& path);

#pragma once
// Paths are the file system's own bytes; file URLs carry them percent-encoded, so a name that is
// not valid UTF-8 survives a drop, an open or a drag.
#include <QUrl>
#include <string>

// The file URL of a path ("/a/b c" gives file:///a/b%20c).
QUrl FileUrlOfPath(const std::string& path);
// The path of a local file URL; false when url is not one.
bool PathOfFileUrl(const QUrl& url, std::string& path);

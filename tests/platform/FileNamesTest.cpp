/*
 * Checks that a path is cut into folder and name just after its last slash.
 */
#include <gtest/gtest.h>

#include "platform/FileNames.h"

TEST(FileNames, SplitAtTheLastSlash) {
  struct Case {
    const char* path;
    const char* name;
    // Keeps its slash, so folder plus name restores the path: "/a/" + "b.txt".
    const char* folder;
  } cases[] = {
      {"/a/b.txt", "b.txt", "/a/"},
      {"/b.txt", "b.txt", "/"},
      {"b.txt", "b.txt", ""},
      {"/a/b/", "", "/a/b/"},
      {"/a/c:d.txt", "c:d.txt", "/a/"},  // ":" is an ordinary character here
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
  }
}

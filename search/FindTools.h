#pragma once
// The two stateless operations of the search core that the window and the worker share.
#include <functional>
#include <string>

class FileList;

class TFindTools {
 public:
  // Appends every regular file beneath Folder (links followed) to List, depth first, in the
  // order the file system returns entries. Folders whose names begin with "." are left out, and
  // each real folder is walked once per call, by the first route that reaches it: a second link
  // to it, or a link back into the tree, adds nothing. Paths of any length are walked.
  void FindAllFiles(std::string Folder, FileList& List);
  // The same, asking KeepGoing before each folder: false ends the walk there, with what was
  // listed so far kept. Lets a window stay responsive (and closable) during a long walk.
  void FindAllFiles(std::string Folder, FileList& List, const std::function<bool()>& KeepGoing);

  // True when the expression "(" + Pattern + ")" matches anywhere in Text. Compiles anew on
  // every call and raises the engine's errors; a run compiles once through PatternMatcher.
  bool ContainsPattern(std::string Pattern, std::string Text);
};

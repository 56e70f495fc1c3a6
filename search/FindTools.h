#pragma once
// The search core's two stateless operations by their classic names. The window and the run use
// their working parts (DropWalk and WalkFolder; PatternPlan); tests use these two as the plain
// entry to the walk, and as the reference of the pattern test that every faster path is compared
// with: Boost alone, the expression compiled anew on every call.
#include <string>

class FileList;
class StopToken;

class TFindTools {
 public:
  // Appends every regular file beneath Folder (links followed) to List, depth first, in the
  // order the file system returns entries. Folders whose names begin with "." are left out, and
  // each real folder is walked once per call, by the first route that reaches it: a second link
  // to it, or a link back into the tree, adds nothing. Paths of any length are walked.
  void FindAllFiles(std::string Folder, FileList& List);
  // The same, ended before its next folder by a stop, with what was listed so far kept.
  void FindAllFiles(std::string Folder, FileList& List, const StopToken& Stop);

  // True when the expression "(" + Pattern + ")" matches anywhere in Text. Compiles anew on
  // every call and raises the engine's errors.
  bool ContainsPattern(std::string Pattern, std::string Text);
};

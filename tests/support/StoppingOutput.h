#pragma once
// A walk's output into a list that stops the walk once it has taken `batches` batches of files:
// a caller that ends a walk part-way.
#include <string_view>
#include <vector>

#include "search/FileList.h"
#include "search/StopToken.h"
#include "search/walk/DroppedItem.h"

class StoppingOutput final : public WalkOutput {
 public:
  explicit StoppingOutput(int batches) : batches_(batches), into_(list) {
    if (batches_ <= 0) stop.Request(StopToken::Level::Now);
  }
  void Files(std::string_view folder, const std::vector<std::string_view>& names,
             const std::vector<char>& plain) override {
    ++taken;
    into_.Files(folder, names, plain);
    if (taken >= batches_) stop.Request(StopToken::Level::Now);
  }
  void Unreadable(std::string_view, const std::string&) override {}

  FileList list;
  StopToken stop;
  int taken = 0;  // batches taken, also after the stop

 private:
  const int batches_;
  IntoFileList into_;
};

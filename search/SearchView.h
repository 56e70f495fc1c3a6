#pragma once
// What a search run reads and writes of the window: the list of files to search, and the sink of
// its outcome. Whether the run goes on (the run flag) is its StopToken.
#include <memory>

#include "search/FileSource.h"
#include "search/RunSink.h"

struct SearchView {
  std::shared_ptr<const FileSource> files;
  std::shared_ptr<RunSink> sink;
};

#include "search/FileList.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::string PathOf(std::size_t i) { return "/f/" + std::to_string(i) + std::string(i % 97, 'x'); }

// Every item reads back as appended, through each way in, wherever the store put it: across the
// store's blocks, a path longer than a block, empty paths, plain flags.
TEST(FileList, ReadsBackWhatWasAppendedAcrossItsBlocks) {
  FileList list;
  std::vector<std::string> want;
  std::vector<char> kinds;  // FileKind
  const std::string huge(3u << 20, 'h');  // longer than a block
  for (std::size_t i = 0; i < 140000; ++i) {  // past the first chunk of ends too
    if (i == 20000 || i == 20001) {
      list.Append(huge);
      want.push_back(huge);
      kinds.push_back(kOtherFile);
    } else if (i % 5000 == 0 || i % 5000 == 7) {  // the very first item too
      list.Append("");
      want.push_back("");
      kinds.push_back(kOtherFile);
    } else {
      // Folder and names, as a walk lists them.
      const std::string folder = "/d" + std::to_string(i) + "/";
      const std::string a = "a" + PathOf(i), b = "b" + PathOf(i);
      const std::vector<std::string_view> names{a, b};
      // Every kind, in both places, beside each other.
      const char first = i % 2 ? kPlainFile : kNetworkedFile;
      const std::vector<char> flags{first, i % 3 ? char(kOtherFile) : first};
      ASSERT_TRUE(list.AppendInFolderSince(list.Clears(), folder, names, &flags));
      want.push_back(folder + a);
      kinds.push_back(flags[0]);
      want.push_back(folder + b);
      kinds.push_back(flags[1]);
    }
  }
  ASSERT_EQ(list.Count(), want.size());
  std::string path;
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_TRUE(list.At(i, path));
    ASSERT_EQ(path, want[i]) << i;
  }
  EXPECT_FALSE(list.At(want.size(), path));
  std::vector<ListedFile> ahead;
  for (std::size_t first = 0; first < want.size(); first += 1000) {
    list.Ahead(first, 1000, ahead);
    for (std::size_t k = 0; k < ahead.size(); ++k) {
      ASSERT_EQ(ahead[k].path, want[first + k]);
      ASSERT_EQ(ahead[k].plain, kinds[first + k] == kPlainFile) << first + k;
      ASSERT_EQ(ahead[k].networked, kinds[first + k] == kNetworkedFile) << first + k;
    }
  }
  EXPECT_EQ(list.Slice(40000, 3), (std::vector<std::string>(want.begin() + 40000,
                                                              want.begin() + 40003)));

  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  list.Append("/after");
  ASSERT_TRUE(list.At(0, path));
  EXPECT_EQ(path, "/after");
}

// A run reads items while a walk appends: what it reads is always what was appended there.
TEST(FileList, ReadsWhileAWalkAppends) {
  FileList list;
  constexpr std::size_t kCount = 300000;  // past the first chunk of ends
  std::thread walk([&] {
    for (std::size_t i = 0; i < kCount; ++i) list.Append(PathOf(i));
  });
  std::string path;
  for (std::size_t i = 0; i < kCount;) {
    if (!list.At(i, path)) continue;
    ASSERT_EQ(path, PathOf(i));
    ++i;
  }
  walk.join();
}

}  // namespace

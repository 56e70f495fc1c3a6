#include "search/read/ContentReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>

#include "platform/TextCodec.h"
#include "tests/support/TestQuery.h"
#include "search/match/MatcherFactory.h"
#include "tests/support/TempTree.h"
#include "search/StopToken.h"

namespace {

class ContentReading : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ScratchPattern("findtext-reader");
    const int fd = mkstemp(name.data());
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override { unlink(path_.c_str()); }

  Verdict Search(const std::string& content, const std::string& text,
                           const char* codePage, std::size_t chunk, std::uint64_t* read = nullptr) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << content;
    const auto query = QueryInCodePage(text, codePage);
    const MatcherFactory factory(*query);
    auto matcher = factory.New(MatcherFactory::Thread::Worker);
    ContentReader reader(chunk);
    const StopToken running;
    const FileOutcome outcome = reader.Search(path_, *matcher, running);
    if (read) *read = reader.BytesRead();
    return outcome.verdict;
  }

  std::string path_;
};

// Matches across the seams between pieces, for every chunk size and every place of the text,
// as the whole content decides.
TEST_F(ContentReading, SeamsAtEveryPlace) {
  const std::string filler = "\xD6\xD0 abc\n\xB0\xA1xy";
  for (const char* codePage : {"UTF-8", "CP936", "CP1252"}) {
    const TextCodec codec(codePage);
    int matches = 0;
    for (std::size_t chunk : {1, 2, 3, 5, 8, 13}) {
      for (std::size_t at = 0; at < 24; ++at) {
        const std::string content = (filler + filler + filler).substr(0, at) + "NeEdLe" + filler;
        const bool plain = PlainTest("needle", content, codec);
        matches += plain;
        EXPECT_EQ(Search(content, "needle", codePage, chunk) == Verdict::Match, plain)
            << codePage << " chunk " << chunk << " at " << at;
        EXPECT_EQ(Search(content, "NeE*[dD]Le", codePage, chunk), Verdict::Match)
            << codePage << " chunk " << chunk << " at " << at;
      }
    }
    EXPECT_GT(matches, 100) << codePage;
  }
}

TEST_F(ContentReading, ContentEndsAtTheFirstZeroByte) {
  for (std::size_t chunk : {1, 4, 4096}) {
    EXPECT_EQ(Search(std::string("ab\0cd", 5), "cd", "UTF-8", chunk), Verdict::NoMatch);
    EXPECT_EQ(Search(std::string("ab\0cd", 5), "c*d", "UTF-8", chunk), Verdict::NoMatch);
    EXPECT_EQ(Search(std::string("abcd\0", 5), "cd", "UTF-8", chunk), Verdict::Match);
    EXPECT_EQ(Search(std::string("\0ab", 3), "a*", "UTF-8", chunk), Verdict::Match);
  }
}

TEST_F(ContentReading, StopsAtTheFirstMatchOrZeroByte) {
  std::string big(std::size_t(8) << 20, 'x');
  big.replace(100000, 6, "needle");
  std::uint64_t read = 0;
  // Reading stops with the piece that holds the match, or the first zero byte.
  EXPECT_EQ(Search(big, "needle", "CP936", 256 << 10, &read), Verdict::Match);
  EXPECT_GT(read, 100000u);
  EXPECT_LE(read, (64u << 10) + (256u << 10));  // the first read, then one chunk
  big[10] = '\0';
  EXPECT_EQ(Search(big, "needle", "CP936", 256 << 10, &read), Verdict::NoMatch);
  EXPECT_LE(read, (64u << 10) + (256u << 10));  // the first read, then one chunk
  // Pattern mode keeps the whole content for the engine, across many pieces.
  big[10] = 'x';
  big.replace(big.size() - 10, 6, "regexp");
  EXPECT_EQ(Search(big, "reg*exp", "UTF-8", 4096, &read), Verdict::Match);
  EXPECT_EQ(read, big.size());
}

// Every piece is read to the place within a page that it has in the file, behind what the
// matcher kept: the kernel's copy into the buffer runs at its full speed only there.
TEST_F(ContentReading, PiecesLandAtTheirPlaceWithinAPage) {
  class Source final : public PieceSource {
   public:
    explicit Source(const std::string& content) : content_(content) {}
    ssize_t ReadAt(char* into, std::size_t want, std::uint64_t at) override {
      if (at >= content_.size()) return 0;
      misplaced += (reinterpret_cast<std::uintptr_t>(into) - at) % 4096 != 0;
      const std::size_t n = std::min<std::size_t>(want, content_.size() - at);
      content_.copy(into, n, at);
      return ssize_t(n);
    }
    int misplaced = 0;

   private:
    const std::string& content_;
  };
  std::string content(std::size_t(3) << 20, 'x');
  content.replace(content.size() - 10, 6, "needle");
  // Plain mode keeps a few bytes; pattern mode all, and its buffer moves as it grows. Chunks of
  // 1000 bytes put pieces at offsets within pages.
  for (const char* text : {"needle", "ne*dle"}) {
    for (std::size_t chunk : {std::size_t(1000), std::size_t(256) << 10}) {
      const auto query = QueryInCodePage(text, "UTF-8");
      const MatcherFactory factory(*query);
      auto matcher = factory.New(MatcherFactory::Thread::Worker);
      ContentReader reader(chunk);
      const StopToken running;
      for (std::size_t first : {std::size_t(0), std::size_t(100)}) {
        Source source(content);
        ContentEnd end;
        end.limit = content.size();
        // A first piece read already into the caller's buffer, or none.
        const FileOutcome outcome =
            reader.ReadOn(first ? content.data() : nullptr, first, first, source, end, *matcher,
                          running);
        EXPECT_EQ(outcome.verdict, Verdict::Match) << text << " chunk " << chunk;
        EXPECT_EQ(source.misplaced, 0) << text << " chunk " << chunk << " first " << first;
      }
    }
  }
}

}  // namespace

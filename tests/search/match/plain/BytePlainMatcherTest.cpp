// Plain mode on bytes against the reference (decode, upper-case, search) over random contents,
// code pages and search texts, fed in pieces with seams at random places.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/PieceFeeder.h"
#include "platform/TextCodec.h"
#include "search/match/MatcherFactory.h"
#include "tests/support/TestQuery.h"
#include "search/match/plain/BytePlainMatcher.h"

namespace {

struct CodePageCase {
  const char* name;
  std::u16string letters;  // characters of the code page that contents and texts are built from
};

const CodePageCase kCodePages[] = {
    {"UTF-8", u"éÉäÄ中文字€\U0001F600ｱ"},
    {"CP1252", u"éÉäÄ€ŠšÿŸ"},
    {"CP936", u"中文字查找€ａＡ"},
    {"CP950", u"中文字查找ａＡ"},
    {"CP932", u"日本語ｱｲ≒∵ⅰⅠ＼"},  // ≒ ∵ ⅰ: characters with two byte sequences each
    {"CP949", u"한국어가힣ａＡ"},
    {"CP1258", u"àẢơƯ"},  // composes: decoded, never searched as bytes
};

class Generator {
 public:
  Generator(const TextCodec& codec, const std::u16string& letters, std::uint32_t seed)
      : codec_(codec), letters_(letters), rng_(seed) {}

  std::mt19937& Rng() { return rng_; }

  // Text of the code page: ASCII words in either case, its own letters, low bytes.
  std::string Text(std::size_t pieces) {
    std::string out;
    for (std::size_t k = 0; k < pieces; ++k) {
      switch (rng_() % 6) {
        case 0:
          out += "Ab"[rng_() % 2];
          break;
        case 1:
          out += " \n.,_-Zz"[rng_() % 8];
          break;
        case 2:
        case 3:
          out += codec_.Encode(std::u16string(1, letters_[rng_() % letters_.size()]));
          break;
        case 4:
          out += char(0x80 + rng_() % 0x80);  // lead bytes, trail bytes, invalid sequences
          break;
        default:
          out += char(1 + rng_() % 0xFF);
          break;
      }
    }
    return out;
  }

  // A search text in the code page's bytes.
  std::string Needle(const std::string& content) {
    switch (rng_() % 5) {
      case 0:
        return std::string("ab").substr(0, 1 + rng_() % 2);
      case 1: {  // a piece of the content, perhaps with its case changed and split characters
        if (content.empty()) return "A";
        const std::size_t at = rng_() % content.size();
        std::string piece = content.substr(at, 1 + rng_() % 6);
        for (char& c : piece)
          if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z' && rng_() % 2) c ^= 0x20;
        return piece;
      }
      case 2:
        return codec_.Encode(std::u16string(1, letters_[rng_() % letters_.size()])) + "a";
      case 3: {
        std::u16string text;
        for (int k = 1 + rng_() % 3; k > 0; --k) text += letters_[rng_() % letters_.size()];
        return codec_.Encode(text);
      }
      default:
        return Text(1 + rng_() % 3);
    }
  }

 private:
  const TextCodec& codec_;
  const std::u16string& letters_;
  std::mt19937 rng_;
};

TEST(PlainFastPath, EqualsDecodingOverRandomContents) {
  for (const CodePageCase& page : kCodePages) {
    const TextCodec codec(page.name);
    Generator gen(codec, page.letters, 7);
    int bytePlans = 0, cases = 0, matches = 0;
    for (int k = 0; k < 4000; ++k) {
      // Now and then a long content, so candidates meet long runs without low bytes.
      const std::string content = gen.Text(k % 50 == 0 ? 3000 : gen.Rng()() % 60);
      const std::string needle = gen.Needle(content);
      const std::u16string decoded = codec.Decode(needle);
      if (decoded.empty() || decoded.find(u'*') != std::u16string::npos) continue;
      const auto query = QueryInCodePage(needle, page.name);
      const MatcherFactory factory(*query);
      ++cases;
      bytePlans += BytePlainSearch::Plan(query->Wide(), query->Codec()) != nullptr;
      const bool expected =
          PlainTest(query->Text(), content.substr(0, content.find('\0')), codec);
      matches += expected;
      auto matcher = factory.New(MatcherFactory::Thread::Worker);
      ASSERT_EQ(FeedInPieces(*matcher, content, gen.Rng()), expected)
          << page.name << " case " << k << " needle " << ::testing::PrintToString(needle)
          << " content " << ::testing::PrintToString(content);
      // The same matcher serves the next file of a run.
      ASSERT_EQ(FeedInPieces(*matcher, content, gen.Rng()), expected) << page.name << " again";
    }
    // The test means something only if both answers and the byte search occur often.
    EXPECT_GT(matches, cases / 20) << page.name;
    EXPECT_LT(matches, cases - cases / 20) << page.name;
    if (std::string(page.name) == "CP1258")
      EXPECT_EQ(bytePlans, 0) << "a composing code page is decoded";
    else
      EXPECT_GT(bytePlans, cases / 2) << page.name;
  }
}

// The traps, each with what decoding says.
TEST(PlainFastPath, Traps) {
  struct Case {
    const char* codePage;
    std::string needle, content;
    bool match;
  } cases[] = {
      // U+FFFD in the text: every invalid sequence decodes to it too.
      {"UTF-8", "\xEF\xBF\xBD", "a\xFF" "b", true},
      {"UTF-8", "a\xEF\xBF\xBD", "A\xC3", true},
      {"CP1252", "\x81", "x\x8Dy", true},  // both bytes are undefined: U+FFFD each
      // A trail byte is never the start of a match, even when it is an ASCII letter.
      {"CP936", "a", "\x81" "a", false},
      {"CP936", "a", "\x81" "aa", true},
      {"CP936", "\xD6\xD0", "\xB0\xD6\xD0", false},  // 中 straddled by other characters
      {"CP936", "\xD6\xD0", "\x0A\xB0\xB0\xD6\xD0", true},
      // A lead byte whose pair does not decode is U+FFFD, and the next byte stands alone.
      {"CP936", "a", "\x81\x7F" "a", true},
      // CP932: two byte sequences for one character (NEC and IBM rows).
      {"CP932", "\x81\xE0", "\x87\x90", true},
      {"CP932", "\x87\x90", "x\x81\xE0", true},
      // Only ASCII letters fold: é is not É, ａ is not Ａ.
      {"CP1252", "\xE9", "\xC9", false},
      {"CP936", "\xA3\xE1", "\xA3\xC1", false},
      {"UTF-8", "\xC3\xA9", "\xC3\x89", false},
      {"UTF-8", "ptrace", "xxPTRACE", true},
  };
  for (const Case& c : cases) {
    const TextCodec codec(c.codePage);
    ASSERT_EQ(PlainTest(c.needle, c.content, codec), c.match)
        << "the reference disagrees: " << c.codePage << " " << ::testing::PrintToString(c.needle);
    // A text the code page cannot hold (an undefined byte) comes to the run as what typing
    // it gives; the answer is then the reference's for that text.
    const auto query = QueryInCodePage(c.needle, c.codePage);
    const bool expected = PlainTest(query->Text(), c.content, codec);
    const MatcherFactory factory(*query);
    std::mt19937 rng(1);
    for (int k = 0; k < 20; ++k) {
      auto matcher = factory.New(MatcherFactory::Thread::Worker);
      EXPECT_EQ(FeedInPieces(*matcher, c.content, rng), expected)
          << c.codePage << " " << ::testing::PrintToString(c.needle) << " in "
          << ::testing::PrintToString(c.content);
    }
  }
}

}  // namespace

/*
 * Turns a locale name into a legacy code page name and keeps one codec for the whole process.
 * AnsiCodec builds it on first use from the environment's locale, by way of CodePageForLocale,
 * unless SetAnsiCodePage has put one in place. Both work on one shared pointer without a lock, so
 * that first call must finish before other threads join in.
 */
#include "platform/AnsiCodePage.h"

#include <cstdlib>
#include <memory>

#include "platform/TextCodec.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool In(const std::string& value, std::initializer_list<const char*> set) {
  for (const char* item : set)
    if (value == item) return true;
  return false;
}

// Expects lower-case arguments, since it compares exactly; a language not listed falls through to
// 1252.
int WindowsCodePage(const std::string& language, const std::string& territory,
                    const std::string& modifier) {
  if (language.empty() || language == "c" || language == "posix") return 936;
  if (language == "zh") {
    if (In(territory, {"tw", "hk", "mo"})) return 950;
    return 936;
  }
  if (language == "ja") return 932;
  if (language == "ko") return 949;
  if (language == "th") return 874;
  if (language == "sr") return modifier == "latin" ? 1250 : 1251;
  if (In(language, {"cs", "hu", "pl", "ro", "sk", "sl", "hr", "sq", "bs"})) return 1250;
  if (In(language, {"ru", "uk", "be", "bg", "mk"})) return 1251;
  if (language == "el") return 1253;
  if (In(language, {"tr", "az"})) return 1254;
  if (language == "he") return 1255;
  if (In(language, {"ar", "fa", "ur"})) return 1256;
  if (In(language, {"et", "lv", "lt"})) return 1257;
  if (language == "vi") return 1258;
  return 1252;
}

std::unique_ptr<TextCodec>& CurrentAnsi() {
  static std::unique_ptr<TextCodec> codec;
  return codec;
}

}  // namespace

std::string CodePageForLocale(const std::string& locale) {
  // language[_territory][.codeset][@modifier]
  std::string rest = locale, modifier, codeset;
  // The modifier is cut off first, then the codeset, so that only language and territory remain:
  // "sr_RS.UTF-8@latin" leaves "sr_RS" and gives CP1250.
  if (auto at = rest.find('@'); at != std::string::npos) {
    modifier = Lower(rest.substr(at + 1));
    rest.erase(at);
  }
  if (auto dot = rest.find('.'); dot != std::string::npos) {
    codeset = rest.substr(dot + 1);
    rest.erase(dot);
  }
  std::string language = Lower(rest), territory;
  if (auto underscore = language.find('_'); underscore != std::string::npos) {
    territory = language.substr(underscore + 1);
    language.erase(underscore);
  }
  const std::string set = Lower(codeset);
  const bool unicode = set.empty() || set == "utf-8" || set == "utf8";
  // A locale without a language (C, POSIX, C.UTF-8) names no legacy character set of its own.
  const bool hasLanguage = !(language.empty() || language == "c" || language == "posix");
  // Returned as spelled in the locale, not lower-cased: "en_US.ISO-8859-1" gives "ISO-8859-1".
  if (!unicode && hasLanguage) return codeset;
  return "CP" + std::to_string(WindowsCodePage(hasLanguage ? language : "", territory, modifier));
}

std::string LocaleFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "";
}

void SetAnsiCodePage(const std::string& iconvName) {
  // The new codec is built before the old one is released, so a throw leaves the old one in place.
  // On success, references handed out by AnsiCodec earlier dangle.
  CurrentAnsi() = std::make_unique<TextCodec>(iconvName);
}

const TextCodec& AnsiCodec() {
  auto& codec = CurrentAnsi();
  if (!codec) {
    try {
      codec = std::make_unique<TextCodec>(CodePageForLocale(LocaleFromEnvironment()));
    } catch (const std::exception&) {
      // Reached when the locale names a codeset that the codec's constructor rejects.
      codec = std::make_unique<TextCodec>("CP936");
    }
  }
  return *codec;
}

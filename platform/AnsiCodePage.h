#pragma once
// The legacy ("ANSI") code page that Windows would use for the user's locale. Read once from the
// locale at start; tests and findtext-bench set it explicitly.
#include <string>

class TextCodec;

// The iconv name of the code page for a locale name such as "zh_CN.UTF-8" or "en_US.ISO-8859-1".
std::string CodePageForLocale(const std::string& locale);

// LC_ALL, else LC_CTYPE, else LANG (the first one that is set and not empty).
std::string LocaleFromEnvironment();

// The run-wide code page. Set it before any thread uses it.
void SetAnsiCodePage(const std::string& iconvName);  // throws std::runtime_error when iconv lacks it
const TextCodec& AnsiCodec();

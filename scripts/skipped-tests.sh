#!/usr/bin/env bash
# Lists the tests that GoogleTest skipped, with the reason each gave, from the XML reports that
# GTEST_OUTPUT=xml:FOLDER/ left in the folders given: "Suite.Test: reason", one a line, sorted.
# The Wayland drag and the opening tests skip themselves headless because ctest's wrappers run
# them where they can (WindowTests.OnWayland, XdgOpenTest.UnderXvfb); their lines say whether the
# wrapper ran them in the same reports, or that it runs them in the plain build.
set -euo pipefail
for folder in "$@"; do
  find "$folder" -name '*.xml' -exec cat {} + 2>/dev/null || true
done | awk '
  function attribute(line, name,   rest) {
    if (!match(line, " " name "=\"[^\"]*\"")) return ""
    rest = substr(line, RSTART + length(name) + 3, RLENGTH - length(name) - 4)
    return rest
  }
  function plain(text) {
    gsub(/&#x0A;/, "\n", text); gsub(/&#x0D;/, "", text)
    gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
    gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text)
    return text
  }
  /<testcase / {
    test = attribute($0, "classname") "." attribute($0, "name")
    if (attribute($0, "result") == "completed") ran[test] = 1
  }
  /<skipped / {
    # The message is "file:line", then the reason on the lines after it.
    reason = plain(attribute($0, "message"))
    sub(/^[^\n]*(\n|$)/, "", reason)
    gsub(/\n+/, " ", reason); sub(/ +$/, "", reason)
    skipped[test] = (reason == "" ? "(no reason given)" : reason)
  }
  END {
    for (test in skipped) {
      wrapper = ""
      if (test ~ /^WaylandDragTest\./) wrapper = "WindowTests.OnWayland"
      if (test ~ /^XdgOpenTest\./) wrapper = "XdgOpenTest.UnderXvfb"
      line = test ": " skipped[test]
      if (wrapper != "" && (test in ran)) line = line "; ran through ctest'"'"'s " wrapper " here"
      else if (wrapper != "") line = line "; ctest'"'"'s " wrapper " runs it in the plain build"
      print line
    }
  }' | LC_ALL=C sort -u

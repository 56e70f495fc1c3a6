#!/usr/bin/env bash
# The layers and rooms include only downwards: platform <- search <- ui <- bench; inside the
# search core, the rooms (walk, read, match and its engines) include the run's vocabulary from
# the top of search/ (Query, StopToken, FileSource, FileList), never the run's wiring, and no
# room includes a room that includes it. No Qt below the window. Prints each include that
# breaks a rule, and fails if there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# What the files of each folder may include, as patterns of the included path.
allowed() {
  local vocabulary='search/(Query|StopToken|FileSource|FileList)\.h'
  case "$1" in
    platform) echo '^platform/' ;;
    search/match/plain) echo "^(platform/|search/match/plain/|search/match/ContentMatcher\.h$|$vocabulary$)" ;;
    search/match/pattern) echo "^(platform/|search/match/(pattern|plain)/|search/match/ContentMatcher\.h$|$vocabulary$)" ;;
    search/match) echo "^(platform/|search/match/|$vocabulary$)" ;;
    search/read) echo "^(platform/|search/read/|search/match/|$vocabulary$)" ;;
    search/walk) echo "^(platform/|search/walk/|$vocabulary$)" ;;
    search) echo '^(platform/|search/)' ;;
    ui) echo '^(platform/|search/|ui/|ui_)' ;;
    bench) echo '^(platform/|search/|ui/)' ;;
  esac
}

broken=0
for folder in platform search search/walk search/read search/match search/match/plain \
              search/match/pattern ui bench; do
  rule=$(allowed "$folder")
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [[ -e "$file" ]] || continue
    while IFS= read -r included; do
      if [[ ! "$included" =~ $rule ]]; then
        echo "$file includes \"$included\""
        broken=1
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    if [[ "$folder" == platform || "$folder" == search* ]] &&
       grep -qE '^#include <Q' "$file"; then
      echo "$file includes Qt"
      broken=1
    fi
  done
done
exit $broken

#!/usr/bin/env bash
# Builds the libFuzzer harnesses under fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/, and runs each on its seeds for a few seconds.
#   bash scripts/fuzz.sh                                  every harness, 5 seconds each (CI)
#   FUZZ_SECONDS=3600 bash scripts/fuzz.sh saved_board    one harness for an hour
# The corpus each harness grows stays in build-fuzz/corpus/NAME/, so a later run goes on from it;
# an input that breaks a harness is written to build-fuzz/findings/NAME/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

seconds="${FUZZ_SECONDS:-5}"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  names=(catalogue saved_board prefs_file settings player_record tables utf8 command_line server_input)
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZUMBLY_FUZZ=ON
cmake --build build-fuzz -j "$(nproc)" --target "${names[@]/#/fuzz_}"

# The real files a harness reads in the game, and the reproducers of faults found before.
seeds_for() {
  case "$1" in
    catalogue) echo assets/catalogue.json tests/fixtures/catalogue/*.json ;;
    tables | utf8) echo assets/localization.csv fuzz/seeds/"$1"/* ;;
    *) if [ -d fuzz/seeds/"$1" ]; then echo fuzz/seeds/"$1"/*; fi ;;
  esac
}

passed=0
failed=()
for name in "${names[@]}"; do
  corpus="build-fuzz/corpus/$name"
  findings="build-fuzz/findings/$name"
  log="build-fuzz/fuzz_$name.log"
  mkdir -p "$corpus" "$findings"
  for f in $(seeds_for "$name"); do cp "$f" "$corpus/"; done
  if ./build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
    echo "fuzz: $name clean for ${seconds}s ($(grep -Eo 'Done [0-9]+ runs' "$log" | tail -n 1 || true))"
    passed=$((passed + 1))
  else
    tail -n 40 "$log"
    echo "fuzz: $name found a fault; the input is in $findings/"
    failed+=("$name")
  fi
done
echo "fuzz: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]

#!/usr/bin/env bash
# Builds the game and its tests with clang under AddressSanitizer + UndefinedBehaviorSanitizer in
# build-asan/, then runs every test there. Any memory fault, leak or undefined behaviour fails
# the test that reached it. Also the proof that the project builds and passes with clang.
#   JOBS=N     parallel build and test jobs (default: the number of cores)
#   CXX=...    another compiler (default clang++)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
ROOT="$(pwd)"
JOBS="${JOBS:-$(nproc)}"
CXX="${CXX:-clang++}"

# -O1 keeps the build quick and the reports readable; NDEBUG stays off so asserts run too.
cmake -S . -B build-asan -G Ninja -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DZUMBLY_SANITIZE=ON
cmake --build build-asan -j "$JOBS" --target zumbly_tests zumbly_server_tests

# Leaks count as faults; the suppression file names only leaks inside system libraries.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-asan
ctest --output-on-failure -j "$JOBS"

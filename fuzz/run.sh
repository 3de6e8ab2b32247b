#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time.
#   fuzz/run.sh [build folder] [seconds per target]
# Defaults: build-fuzz beside the sources, 30 seconds. The fuzzers' output
# goes to fuzz.log in the build folder; it shows here only when one fails.
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build-fuzz}
seconds=${2:-30}
mkdir -p "$build_dir"

# Shows a log from its first error, or its end, and fails.
fail() {
  echo "FAILED: $1 (full log: $2)"
  first=$(grep -n -m1 -E '^FAILED:|error:|CMake Error|==[0-9]+==|deadly signal|runtime error' "$2" | cut -d: -f1 || true)
  if [ -n "$first" ]; then
    tail -n "+$first" "$2" | head -n 120
  else
    tail -n 60 "$2"
  fi
  exit 1
}

CXX=${CXX:-clang++} cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARSH_FUZZ=ON -DQUILLMARSH_TESTS=OFF \
  -DQUILLMARSH_FUZZ_SECONDS="$seconds" ${QUILLMARSH_WERROR:+-DQUILLMARSH_WERROR="$QUILLMARSH_WERROR"} \
  >"$build_dir/configure.log" 2>&1 || fail "configure the fuzz build" "$build_dir/configure.log"
cmake --build "$build_dir" --target fuzz_targets -j"${FUZZ_JOBS:-4}" \
  >"$build_dir/build.log" 2>&1 || fail "build the fuzz targets" "$build_dir/build.log"
cmake --build "$build_dir" --target fuzz_run \
  >"$build_dir/fuzz.log" 2>&1 || fail "fuzzing" "$build_dir/fuzz.log"
echo "fuzzed each target for ${seconds} s: no failure"

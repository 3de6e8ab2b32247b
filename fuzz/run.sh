#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time.
#   fuzz/run.sh [build folder] [seconds per target]
# Defaults: build-fuzz beside the sources, 30 seconds.
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build-fuzz}
seconds=${2:-30}
CXX=${CXX:-clang++} cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARSH_FUZZ=ON -DQUILLMARSH_TESTS=OFF \
  -DQUILLMARSH_FUZZ_SECONDS="$seconds"
cmake --build "$build_dir" --target fuzz_run -j4

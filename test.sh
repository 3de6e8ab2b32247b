#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: unit tests, the
# end-to-end cases in the real engine under Xvfb, the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets for a
# bounded time. Exits non-zero when any fails.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

jobs=$(nproc)
# The end-to-end port; override it to run beside another checkout.
port=${QUILLMARSH_E2E_PORT:-47180}
fixture="http://127.0.0.1:${port}/"

cmake -S . -B build-test -G Ninja -DQUILLMARSH_FRONTEND_URL="$fixture" -DQUILLMARSH_TESTS=ON >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DQUILLMARSH_SANITIZE=ON -DQUILLMARSH_TESTS=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit

# The two readers every page reaches, fuzzed for a bounded time each.
fuzz/run.sh build-fuzz 30

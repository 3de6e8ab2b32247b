#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: unit tests, the
# end-to-end cases in the real engine under Xvfb, both again against a
# build under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz
# targets for a bounded time. Exits non-zero when any fails.
#
# It prints a line per stage; each stage's full output goes to a log in its
# build folder, and only a failing stage's shows here. Environment:
#   QUILLMARSH_E2E_PORT   the fixture sites' first port (default 47180; they
#                         take it and the next one)
#   QUILLMARSH_FUZZ_SECONDS  fuzzing time per target (default 30)
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

jobs=$(nproc)
# The end-to-end port; override it to run beside another checkout.
port=${QUILLMARSH_E2E_PORT:-47180}
fixture="http://127.0.0.1:${port}/"
fuzz_seconds=${QUILLMARSH_FUZZ_SECONDS:-30}

# A tool that is missing fails the run here rather than skipping tests.
for tool in cmake ninja c++ clang++ python3 Xvfb xdotool import dbus-daemon pgrep; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

# Runs a command with its output in a log; on failure shows the log from
# its first error (or its end) and stops.
step() {
  local what=$1 log=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  if "$@" >"$log" 2>&1; then
    return 0
  fi
  echo "FAILED: $what (full log: $log)"
  local first
  first=$(grep -n -m1 -E '^FAILED:|error:|CMake Error' "$log" | cut -d: -f1 || true)
  if [ -n "$first" ]; then
    tail -n "+$first" "$log" | head -n 80
  else
    tail -n 60 "$log"
  fi
  exit 1
}

build() {
  local dir=$1
  shift
  step "configure $dir" "$dir/configure.log" cmake -S . -B "$dir" -G Ninja -DQUILLMARSH_TESTS=ON \
    -DQUILLMARSH_WERROR=ON -DQUILLMARSH_FRONTEND_URL="$fixture" "$@"
  step "build $dir" "$dir/build.log" cmake --build "$dir" -j "$jobs"
  echo "built $dir"
}

tests() {
  local what=$1 dir=$2
  shift 2
  echo -n "$what: "
  QUILLMARSH_E2E_PORT=$port scripts/ctest_quiet.py "$dir" -j "$jobs" "$@" || exit 1
}

build build-test
e2e_count=$(ctest --test-dir build-test -N -L e2e | sed -n 's/^Total Tests: //p')
[ "${e2e_count:-0}" -gt 0 ] || { echo "no end-to-end tests are registered" >&2; exit 1; }
tests "unit and end-to-end tests" build-test

# Unoptimised, which builds much faster and keeps every frame in reports.
# Of the end-to-end cases, those that drive the shell's own code from pages
# (the bridge, the check, answers, the groups) and through the program's
# life (start, a crashed web process, closing and quitting, a second run),
# and the windows with site-data stores of their own, to keep CI within its
# time; the window-geometry, menu-text, clipboard and
# address cases add little under the sanitizers.
sanitizer_e2e='^e2e\.(bridge|check|answers|groups)\.|^e2e\.window_settings\.stores_|^e2e\.window\.(closing|a_killed|keeps)|^e2e\.menu\.(close_window|quit)'
build build-asan -DQUILLMARSH_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  tests "unit tests under the sanitizers" build-asan -L unit
tests "end-to-end tests under the sanitizers" build-asan -R "$sanitizer_e2e"

# The two readers every page reaches, fuzzed for a bounded time each.
QUILLMARSH_WERROR=ON FUZZ_JOBS=$jobs fuzz/run.sh build-fuzz "$fuzz_seconds"

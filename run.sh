#!/usr/bin/env bash
# Installs what is missing, builds Quillmarsh and starts it. Without a
# display it runs under Xvfb, saves a screenshot once the page has loaded and
# says where.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja -DQUILLMARSH_TESTS=OFF >/dev/null
cmake --build build --target quillmarsh

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/quillmarsh "$@"
fi

exec python3 scripts/headless_run.py ./build/quillmarsh "$@"

#!/usr/bin/env bash
# The long soak: the autoplay bot plays each level for 30 simulated minutes
# (GORVANE_SOAK_MINUTES to change it) in the AddressSanitizer +
# UndefinedBehaviorSanitizer build, which fails on any memory error; each
# level must log no error line and keep its resident set from growing past a
# generous bound. Prints each level's figures (loads, resident set in the
# first and second half, shots).
#   bench/soak.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh

gorvane_ensure_packages
gorvane_build asan
minutes=${GORVANE_SOAK_MINUTES:-30}
echo "== soak: ${minutes} simulated minutes per level (asan build)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
GORVANE_SOAK_MINUTES="$minutes" GORVANE_CONTENT_DIR="$(pwd)/content" \
  build/asan/tests/bot/test_bot --gtest_filter='Levels/Soak.*' >"$log" 2>&1 || status=$?
grep -E '^\[ +(OK|FAILED) +\]|simulated minutes|Failure|ERROR: AddressSanitizer|runtime error' "$log" || true
[ "$status" = 0 ] || { echo "soak failed (exit $status); the whole log:" >&2; cat "$log" >&2; }
exit "$status"

#!/usr/bin/env bash
# Runs every fuzz target at once for SECONDS each (default 60) on a copy of
# its seed corpus, then prints one line per target: executions, coverage
# (edges), the corpus it grew to, and the crashes found (each crashing input
# is kept and named). Exits 1 when any target crashed.
#   bench/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
source tools/fuzz_options.sh

seconds=${1:-60}
case "$seconds" in ''|*[!0-9]*) echo "usage: bench/fuzz.sh [SECONDS]" >&2; exit 2 ;; esac

gorvane_ensure_packages
gorvane_build fuzz
root=$(pwd)
work=$(mktemp -d)
# The crashing inputs outlive the run; the rest goes.
keep="$root/build/fuzz/crashes"
mkdir -p "$keep"
trap 'rm -rf "$work"' EXIT

names=()
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  names+=("$name")
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  cp -r "$corpus". "$work/$name/corpus/"
  # -max_len: structured files up to 1 MiB (deep nesting needs room).
  (cd "$work/$name" && "$root/build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=2048 -max_len="$(fuzz_max_len "$name")" -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
     corpus >"$work/$name/log" 2>&1 || true) &
done
echo "== fuzz: ${#names[@]} targets, ${seconds} s each, all at once"
wait

crashed=0
printf '%-18s %12s %9s %8s %8s\n' target executions coverage corpus crashes
for name in "${names[@]}"; do
  log="$work/$name/log"
  # (|| true: a target that died early has none of these lines)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1 || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
  corp=$(grep -o 'corp: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
  crashes=$(find "$work/$name/artifacts" -type f | wc -l)
  if [ "$crashes" -gt 0 ]; then
    crashed=1
    mkdir -p "$keep/$name"
    cp "$work/$name/artifacts/"* "$keep/$name/"
    cp "$log" "$keep/$name/log"
  fi
  printf '%-18s %12s %9s %8s %8s\n' "$name" "${execs:-?}" "${cov:-?}" "${corp:-?}" "$crashes"
done
if [ "$crashed" = 1 ]; then
  echo "crashing inputs and logs: $keep"
  exit 1
fi

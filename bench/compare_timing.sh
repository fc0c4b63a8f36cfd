#!/usr/bin/env bash
# Times one nav_timing row on several builds in turn, pinned to one core, a Windows build's
# nav_timing.exe under Wine: each round runs every build once, in an order that rotates from
# round to round. Prints each build's median over the rounds and the median of the per-round
# ratios of each build to the first, for the product's AVX2 and SSE2 columns.
# Usage: bench/compare_timing.sh ROUNDS ROW BUILD_DIR...   (ROW: e.g. "three heroes boxed in")
set -euo pipefail
rounds=$1 row=$2
shift 2
builds=("$@")
out=$(mktemp)
export WINEDEBUG=-all
for ((r = 0; r < rounds; r++)); do
  for ((k = 0; k < ${#builds[@]}; k++)); do
    b=${builds[$(((k + r) % ${#builds[@]}))]}
    if [ -e "$b/bin/nav_timing.exe" ]; then run=(wine "$b/bin/nav_timing.exe"); else run=("$b/bin/nav_timing"); fi
    taskset -c 1 "${run[@]}" 9 | tr -d '\r' |
      awk -v round="$r" -v build="$b" -v row="$row" 'substr($0, 1, 42) ~ "^" row " *$" {
        print round "\t" build "\t" $(NF - 3) "\t" $(NF - 2) }' >>"$out"
  done
done
python3 - "$out" "${builds[@]}" <<'PY'
import sys, statistics as st
path, builds = sys.argv[1], sys.argv[2:]
t = {}
for line in open(path):
    r, b, avx2, sse2 = line.split("\t")
    t[(int(r), b)] = (float(avx2), float(sse2))
rounds = sorted({k[0] for k in t})
for col, name in ((0, "avx2 us"), (1, "sse2 us")):
    meds = [st.median(t[(r, b)][col] for r in rounds) for b in builds]
    ratios = [st.median(t[(r, b)][col] / t[(r, builds[0])][col] for r in rounds) for b in builds[1:]]
    print(f"{name}: " + " ".join(f"{b}={m:.0f}" for b, m in zip(builds, meds)))
    print(f"  time / {builds[0]}: " + " ".join(f"{b}={x:.3f}" for b, x in zip(builds[1:], ratios)))
PY
rm -f "$out"

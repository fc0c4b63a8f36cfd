#!/usr/bin/env bash
# Times nav_bench rows on several builds in turn, pinned to one core: each round runs every
# build once, in an order that rotates from round to round; a build's figure in a round is the
# least CPU time of its repetitions (in the row's own unit). Prints each row's median per build over the rounds and
# the median of the per-round ratios of each build to the first.
# Usage: bench/compare_builds.sh ROUNDS FILTER BUILD_DIR...
set -euo pipefail
rounds=$1 filter=$2
shift 2
builds=("$@")
out=$(mktemp -d)
for ((r = 0; r < rounds; r++)); do
  for ((k = 0; k < ${#builds[@]}; k++)); do
    b=${builds[$(((k + r) % ${#builds[@]}))]}
    taskset -c 1 "$b/bin/nav_bench" --benchmark_filter="$filter" --benchmark_repetitions=3 \
      --benchmark_min_time=0.1 --benchmark_format=csv 2>/dev/null |
      awk -F, -v round="$r" -v build="$b" 'NR > 1 && $1 !~ /_(mean|median|stddev|cv)"?$/ {
        gsub(/"/, "", $1); sub(/\/repeats:.*/, "", $1); print round "\t" build "\t" $1 "\t" $4 }' \
        >>"$out/times"
  done
done
python3 - "$out/times" "${builds[@]}" <<'PY'
import sys, statistics as st
from collections import defaultdict
path, builds = sys.argv[1], sys.argv[2:]
best = defaultdict(lambda: float("inf"))
for line in open(path):
    r, b, name, cpu = line.rstrip("\n").split("\t")
    best[(int(r), b, name)] = min(best[(int(r), b, name)], float(cpu))
rounds = sorted({k[0] for k in best})
names = sorted({k[2] for k in best}, key=lambda n: [k[2] for k in best].index(n))
for name in names:
    meds = [st.median(best[(r, b, name)] for r in rounds) for b in builds]
    ratios = [st.median(best[(r, builds[0], name)] / best[(r, b, name)] for r in rounds)
              for b in builds[1:]]
    print(f"{name:55s} " + " ".join(f"{m:10.4g}" for m in meds) + "  |" +
          " ".join(f"{x:6.3f}" for x in ratios))
PY
rm -rf "$out"

#!/usr/bin/env bash
# The recipe of docs/scaling.md, run with two local job slots: seeds split into shards, each
# shard played by its own tamo_match with one job and its own results file, the files
# tallied. The tally must give the table and statistics of one run over the same seeds.
# Usage: shards_tally.sh TAMO_MATCH WORK_DIR
set -euo pipefail
match="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
common=(--ticks 300 --turn-ms 1000 --jobs 1 --name0 homing --name1 chase)

"$match" "${common[@]}" --seed 1 --games 8 --out "$work/whole" --json >"$work/whole.json"
# Two shards of two seeds each (four games), as GNU parallel would spread them over machines.
parallel -j2 "$match" "${common[@]}" --seed {} --games 4 --out "$work/shard-{}" \
  --results "$work/shard-{}.jsonl" ">/dev/null" ::: 1 3
"$match" --tally "$work"/shard-1.jsonl "$work"/shard-3.jsonl --json >"$work/tally.json"

# The tally of several files adds the shards' checks (last): the rest must be one run's.
statistics() { grep -o '"table":.*' "$1" | sed 's/,"shards":.*$/}/'; }
if [ "$(statistics "$work/whole.json")" != "$(statistics "$work/tally.json")" ]; then
  echo "one run:   $(statistics "$work/whole.json")"
  echo "the shards: $(statistics "$work/tally.json")"
  exit 1
fi
echo "shards tally as one run: $(statistics "$work/tally.json")"
rm -rf "$work"

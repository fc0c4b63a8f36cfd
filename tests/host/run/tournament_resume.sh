#!/usr/bin/env bash
# A gauntlet of four agents stopped by Ctrl-C and run again with the same command: the second
# run plays only the games the results lack, and the results equal one uninterrupted run's
# (as sets of lines, durations and think times left out: they are the machine's timing). Two
# shards of the same gauntlet, played side by side with GNU parallel and tallied, give the same
# tables, the think times again left out.
# Usage: tournament_resume.sh BIN_DIR WORK_DIR
set -euo pipefail
bin="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
match="$bin/tamo_match"
# A generous deadline: no game misses one, so a seed plays the same whenever it is played.
# Each run gives its own --jobs: an option may be given once.
gauntlet=(--tournament gauntlet --agent "homing=$bin/homing/tamo_agent"
  --agent "chase=$bin/chase/tamo_agent" --agent "homing-b=$bin/homing/tamo_agent"
  --agent "chase-b=$bin/chase/tamo_agent" --ticks 300 --turn-ms 2000)

"$match" "${gauntlet[@]}" --jobs 2 --games 6 --out "$work/whole" >"$work/whole.txt"

# Stopped once a few games are in, then the same command again.
"$match" "${gauntlet[@]}" --jobs 2 --games 6 --out "$work/resumed" >"$work/first.txt" 2>&1 &
run=$!
for _ in $(seq 600); do
  [ -f "$work/resumed/results.jsonl" ] && [ "$(wc -l <"$work/resumed/results.jsonl")" -ge 4 ] && break
  sleep 0.1
done
kill -INT "$run"
code=0
wait "$run" || code=$?
before=$(wc -l <"$work/resumed/results.jsonl")
if [ "$code" -ne 130 ] || [ "$before" -ge 18 ]; then
  echo "the stopped run ended with $code after $before of 18 games"
  cat "$work/first.txt"
  exit 1
fi
"$match" "${gauntlet[@]}" --jobs 2 --games 6 --out "$work/resumed" >"$work/second.txt"
grep -q "$before of 18 games already in" "$work/second.txt" || {
  echo "the second run did not take up the first's games:"
  cat "$work/second.txt"
  exit 1
}

lines() { sed -e 's/,"think":.*}$/}/' -e 's/,"elapsed_ms":[0-9]*//' "$1" | sort; }
if ! diff <(lines "$work/whole/results.jsonl") <(lines "$work/resumed/results.jsonl"); then
  echo "stopped and resumed, the results differ from one run's (above)"
  exit 1
fi

# Two shards: seeds 1-2 and seed 3 of the same gauntlet, played at once, then tallied.
parallel -j2 --colsep ' ' "$match" "${gauntlet[@]}" --jobs 1 --seed {1} --games {2} \
  --out "$work/shard-{1}" ">/dev/null" ::: "1 4" "3 2"
# Two files add the shards' checks (the last key): everything before it is one run's.
untimed() { sed -E -e 's/,"think_time":(null|\{[^}]*\})//g' -e 's/,"shards":.*$/}/'; }
"$match" --tally "$work/shard-1/results.jsonl" "$work/shard-3/results.jsonl" --json |
  untimed >"$work/shards.json"
"$match" --tally "$work/whole/results.jsonl" --json | untimed >"$work/whole.json"
if ! diff "$work/whole.json" "$work/shards.json"; then
  echo "the shards tally differently from one run (above)"
  exit 1
fi
echo "resumed after $before of 18 games; results and shards equal one run's"
rm -rf "$work"

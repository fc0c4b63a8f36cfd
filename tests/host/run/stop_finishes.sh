#!/usr/bin/env bash
# A first Ctrl-C stops a series from starting games and lets the games under way finish and be
# recorded: every game it printed is in the results, and running the same command again
# gives one uninterrupted run's results. A second Ctrl-C ends the games under way at once.
# Usage: stop_finishes.sh BIN_DIR WORK_DIR
set -euo pipefail
bin="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
match="$bin/tamo_match"
# A generous deadline: no game misses one, so a seed plays the same whenever it is played.
series=(--games 24 --ticks 300 --turn-ms 2000 --sandbox off)

"$match" "${series[@]}" --jobs 2 --out "$work/whole" >/dev/null

"$match" "${series[@]}" --jobs 2 --out "$work/stopped" >"$work/first.out" 2>"$work/first.err" &
run=$!
for _ in $(seq 600); do
  [ -f "$work/stopped/results.jsonl" ] && [ "$(wc -l <"$work/stopped/results.jsonl")" -ge 3 ] && break
  sleep 0.05
done
kill -INT "$run"
code=0
wait "$run" || code=$?
recorded=$(wc -l <"$work/stopped/results.jsonl")
printed=$(grep -c '^game ' "$work/first.out" || true)
if [ "$code" -ne 130 ] || [ "$recorded" -ge 24 ] || [ "$recorded" -ne "$printed" ]; then
  echo "stopped once: exit $code, $recorded games recorded, $printed printed, of 24"
  cat "$work/first.out" "$work/first.err"
  exit 1
fi
grep -q "stopping once the [12] games\? under way finish\|stopping; the games under way have finished" \
  "$work/first.err" || {
  echo "the first Ctrl-C was not acknowledged:"
  cat "$work/first.err"
  exit 1
}
"$match" "${series[@]}" --jobs 2 --out "$work/stopped" >"$work/second.out"
# Durations and think times are the machine's timing, not the game's.
lines() { sed -e 's/,"think":.*}$/}/' -e 's/,"elapsed_ms":[0-9]*//' "$1" | sort; }
if ! diff <(lines "$work/whole/results.jsonl") <(lines "$work/stopped/results.jsonl"); then
  echo "stopped, finished and resumed, the results differ from one run's (above)"
  exit 1
fi

# An agent that never answers, with minute-long turns: the first Ctrl-C leaves its game
# playing, the second ends it within a few seconds.
"$match" --agent0 "$bin/fakes/fake_never_answers" --turn-ms 60000 --sandbox off \
  --out "$work/slow" >"$work/slow.out" 2>"$work/slow.err" &
run=$!
sleep 1
kill -INT "$run"
sleep 1.5
kill -0 "$run" 2>/dev/null || {
  echo "a first Ctrl-C ended the game under way"
  exit 1
}
kill -INT "$run"
code=0
for _ in $(seq 60); do kill -0 "$run" 2>/dev/null || break; sleep 0.05; done
kill -0 "$run" 2>/dev/null && {
  kill -KILL "$run"
  echo "a second Ctrl-C did not end the game within three seconds"
  exit 1
}
wait "$run" || code=$?
[ "$code" -eq 130 ] || {
  echo "stopped twice, tamo_match ended with $code"
  cat "$work/slow.err"
  exit 1
}
echo "a first Ctrl-C finished $recorded games and resumed to one run's results; a second ended the game under way"
rm -rf "$work"

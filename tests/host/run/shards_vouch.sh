#!/usr/bin/env bash
# Shards that vouch for each other: two shards of a quiet series tally with no file flagged;
# a third shard, played with the same options on a machine that slows its agent so that it
# misses deadlines, is flagged by name, and only it, with the exit code unchanged.
# Usage: shards_vouch.sh BIN_DIR WORK_DIR
set -euo pipefail
bin="$1"
work="$2"
match="$bin/tamo_match"
rm -rf "$work"
mkdir -p "$work"
# The napping agent plays the chase edition; on the busy machine (TAMO_FAKE_NAP_MS, which
# reaches it outside the sandbox) it answers every tenth state 60 ms late, past the 40 ms turn.
common=(--agent0 "$bin/homing/tamo_agent" --name0 homing --agent1 "$bin/fakes/fake_naps"
  --name1 napper --ticks 60 --turn-ms 40 --sandbox off --jobs 2 --games 20 --quiet)
shard() { "$match" "${common[@]}" --seed "$1" --out "$work/$2" --results "$work/$2.jsonl" >/dev/null; }
shard 1 quiet-1
shard 11 quiet-2

fail() {
  echo "$1"
  cat "$work/tally.txt"
  exit 1
}
"$match" --tally "$work/quiet-1.jsonl" "$work/quiet-2.jsonl" >"$work/tally.txt" ||
  fail "the quiet shards' tally exits with $?"
grep -q "^shards: 2 files" "$work/tally.txt" || fail "no checks of the quiet shards"
grep -q "^  no file stands out" "$work/tally.txt" || fail "a quiet shard is flagged"
grep -q "too few" "$work/tally.txt" && fail "a quiet shard is left untested"
"$match" --tally "$work/quiet-1.jsonl" "$work/quiet-2.jsonl" --json >"$work/tally.json"
grep -q '"flagged":\[\]}}$' "$work/tally.json" || fail "$(cat "$work/tally.json")"

TAMO_FAKE_NAP_MS=60 shard 21 busy
"$match" --tally "$work/quiet-1.jsonl" "$work/busy.jsonl" "$work/quiet-2.jsonl" \
  >"$work/tally.txt" || fail "a flag changed the exit code to $?"
grep -q "^  $work/busy.jsonl: missed deadlines or faults in 20 of 20 games, 0 of 40 in the other files" \
  "$work/tally.txt" || fail "the busy shard is not flagged"
grep -q "quiet-[12].jsonl:" "$work/tally.txt" && fail "a quiet shard is flagged beside the busy one"
"$match" --tally "$work/quiet-1.jsonl" "$work/busy.jsonl" "$work/quiet-2.jsonl" --json \
  >"$work/tally.json"
grep -q "\"flagged\":\[\"$work/busy.jsonl\"\]}}$" "$work/tally.json" || fail "$(cat "$work/tally.json")"
grep "stands out\|missed" "$work/tally.txt"
rm -rf "$work"

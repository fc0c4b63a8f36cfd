#!/usr/bin/env bash
# A full disk loses nothing. On a small filesystem mounted here (root only: skipped otherwise,
# failed under CI=true), a series runs out of room mid-way, first for its results file, then
# for its games' files: only whole lines remain, the games not recorded are named on standard
# error with their files kept, and once room is made the same command plays them and the
# results equal one uninterrupted run's.
# Usage: full_disk.sh TAMO_MATCH WORK_DIR
set -euo pipefail
match="$1"
work="$2"
disk="$work/disk"

skip() {
  echo "$1"
  [ "${CI:-}" = true ] && exit 1
  exit 77
}
fail() {
  echo "$1"
  for file in "$work"/*.err; do
    [ -e "$file" ] && { echo "--- $file"; cat "$file"; }
  done
  exit 1
}
unmount() { if mountpoint -q "$disk"; then umount "$disk"; fi; }
[ "$(id -u)" = 0 ] || skip "mounting a small filesystem needs root"
[ -d "$disk" ] && unmount
rm -rf "$work"
mkdir -p "$disk"
trap unmount EXIT
mount_disk() {
  unmount
  mount -t tmpfs -o "size=$1" tamo-full-disk "$disk" || skip "cannot mount a tmpfs of $1"
}

# A tally's JSON without the think times, which are the machine's timing, not the games'.
tally_json() { "$match" --tally "$1" --json | sed -E 's/,"think_time":(null|\[[^]]*\])//'; }
# The lines read back whole: the file ends in a line end and the tally finds no problem.
whole_lines() {
  [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "$1 ends in a cut line"
  "$match" --tally "$1" >/dev/null 2>"$work/tally.err" || fail "$1 has a line that does not read"
}
# Every game named as not recorded kept its folder under $1, and none is in $2.
named_games_kept() {
  local named
  named=$(grep -o '^  game [0-9]*, seed' "$3" | awk '{ print $2 }' | tr -d ,)
  [ -n "$named" ] || fail "no game is named as not recorded"
  for game in $named; do
    [ -d "$1/game-$game" ] || fail "the files of game $game are gone"
  done
}
# The same command again, once there is room: only the missing games, then one run's tally.
resume_equals_one_run() {
  local lines=$1 games=$2 results=$3 expected=$4
  shift 4
  "$@" >"$work/resumed.out" 2>"$work/resumed.err" || fail "the resumed run exits with $?"
  grep -q "^$lines of $games games already in $results: playing the other $((games - lines))\$" \
    "$work/resumed.out" || fail "the resumed run does not play only the missing games"
  tally_json "$results" >"$work/resumed.json"
  diff "$expected" "$work/resumed.json" || fail "resumed, the results differ from one run's"
}

# --- the results file's disk fills: one 4 KiB page holds 7 lines of 16 ------------------
common=(--ticks 50 --turn-ms 1000 --seed 1 --games 16)
"$match" "${common[@]}" --jobs 1 --quiet --out "$work/whole" >/dev/null
tally_json "$work/whole/results.jsonl" >"$work/whole.json"

mount_disk 64k
dd if=/dev/zero of="$disk/filler" bs=4096 2>/dev/null || true  # until the disk is full
truncate -s -4096 "$disk/filler"
run=("$match" "${common[@]}" --jobs 2 --out "$work/lines" --results "$disk/results.jsonl")
code=0
"${run[@]}" >"$work/lines.out" 2>"$work/lines.err" || code=$?
[ "$code" = 1 ] || fail "a full results disk exits with $code"
whole_lines "$disk/results.jsonl"
lines=$(wc -l <"$disk/results.jsonl")
[ "$lines" -ge 1 ] && [ "$lines" -lt 16 ] || fail "$lines lines: the disk did not fill mid-series"
grep -q "not recorded in $disk/results.jsonl" "$work/lines.err" || fail "no list of the games"
grep -q "cannot write $disk/results.jsonl: No space left on device" "$work/lines.err" ||
  fail "the full disk is not said"
named_games_kept "$work/lines" "$disk/results.jsonl" "$work/lines.err"
for game in $(grep -o '^  game [0-9]*' "$work/lines.err" | awk '{ print $2 }'); do
  [ -s "$work/lines/game-$game/replay.jsonl" ] || fail "the replay of game $game is gone"
done
rm "$disk/filler"
resume_equals_one_run "$lines" 16 "$disk/results.jsonl" "$work/whole.json" "${run[@]}"
echo "results disk: $lines of 16 lines written whole, the rest named, resumed to one run's tally"

# --- the games' disk fills: about two and a half games' files fit, with every file kept ----
common=(--ticks 50 --turn-ms 1000 --seed 1 --games 6 --keep all)
"$match" "${common[@]}" --jobs 1 --quiet --out "$work/whole-files" >/dev/null
tally_json "$work/whole-files/results.jsonl" >"$work/whole-files.json"
# Its files' bytes, and a page for each of them at most on top (a tmpfs counts whole pages).
game_kib=$(($(du -sk --apparent-size "$work/whole-files/game-1" | cut -f 1) + 64))

mount_disk "$((game_kib * 15 / 2))k"
dd if=/dev/zero of="$disk/filler" bs=1024 count="$((game_kib * 5))" 2>/dev/null
run=("$match" "${common[@]}" --jobs 1 --out "$disk/files" --results "$work/files.jsonl")
code=0
"${run[@]}" >"$work/files.out" 2>"$work/files.err" || code=$?
[ "$code" = 1 ] || fail "a full disk for the games' files exits with $code"
whole_lines "$work/files.jsonl"
lines=$(wc -l <"$work/files.jsonl")
[ "$lines" -ge 1 ] && [ "$lines" -lt 6 ] || fail "$lines lines: the disk did not fill mid-series"
grep -q "not recorded in $work/files.jsonl" "$work/files.err" || fail "no list of the games"
grep -Eq "could not write all of $disk/files/game-[0-9]+/|cannot write $disk/files/game-[0-9]+/" \
  "$work/files.err" || fail "the file that could not be written is not named"
named_games_kept "$disk/files" "$work/files.jsonl" "$work/files.err"
rm "$disk/filler"
resume_equals_one_run "$lines" 6 "$work/files.jsonl" "$work/whole-files.json" "${run[@]}"
echo "games' disk: $lines of 6 games recorded, the next named with its files, resumed to one run's"

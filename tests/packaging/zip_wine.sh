#!/usr/bin/env bash
# The Windows ZIP unpacked into a folder of its own and played under Wine as a Windows
# organiser would: tamo_match.exe, started by name from PATH (Wine's), finds the editions
# where the ZIP put them (lib\tamo_agent\<edition>\) from its own program file, and plays the
# same match, to the replay's hash, as the build it came from.
# Usage: zip_wine.sh CMAKE PACKAGE_DIR BUILD_BIN_DIR WORK_DIR
set -euo pipefail
cmake="$1"
package_dir="$2"
build_bin="$3"
work="$4"
. "$(dirname "$0")/system_test.sh"
need_commands wine winepath

zip=$(the_package "$package_dir" zip)
rm -rf "$work"
mkdir -p "$work/unpacked"
work="$(cd "$work" && pwd)"
(cd "$work/unpacked" && "$cmake" -E tar xf "$zip")
top=("$work"/unpacked/*)
if [ ${#top[@]} -ne 1 ] || [ ! -f "${top[0]}/bin/tamo_match.exe" ]; then
  (cd "$work/unpacked" && find . | head -n 30)
  echo "FAILED: the ZIP holds no bin/tamo_match.exe in one top folder"
  exit 1
fi
for edition in homing chase; do
  [ -f "${top[0]}/lib/tamo_agent/$edition/tamo_agent.exe" ] || {
    echo "FAILED: the ZIP holds no lib/tamo_agent/$edition/tamo_agent.exe"
    exit 1
  }
done

cd "$work"
WINEPATH="$(winepath -w "${top[0]}/bin")" wine tamo_match.exe --ticks 200 --seed 5 --out match \
  --json >unpacked.json
wine "$build_bin/tamo_match.exe" --ticks 200 --seed 5 --out built --json >built.json
for expected in 'lib\\tamo_agent\\homing\\tamo_agent.exe"' 'lib\\tamo_agent\\chase\\tamo_agent.exe"' \
  '"checked_against":"homing"' '"checked_against":"chase"'; do
  grep -qF "$expected" unpacked.json || {
    cat unpacked.json
    echo "FAILED: the unpacked tamo_match's summary lacks $expected"
    exit 1
  }
done
hash() { grep -o '"replay_hash":"[0-9a-f]*"' "$1"; }
if [ -z "$(hash unpacked.json)" ] || [ "$(hash unpacked.json)" != "$(hash built.json)" ]; then
  echo "FAILED: unpacked $(hash unpacked.json), built $(hash built.json)"
  exit 1
fi
echo "unpacked $(basename "$zip"): played from PATH under Wine with $(hash unpacked.json)"
cd /
rm -rf "$work"

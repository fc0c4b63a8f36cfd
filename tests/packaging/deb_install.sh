#!/usr/bin/env bash
# The Debian package installed on this machine as an organiser would (dpkg -i), its programs
# run from PATH in a folder of their own: tamo_match finds the editions where the package put
# them and plays the same match, to the replay's hash, as the build it came from; tamo_view and
# tamo_decide read what it left. Then the package is removed, and nothing of it may be left.
# A package already installed, or files of it already in place, are never touched.
# Usage: deb_install.sh SOURCE_DIR PACKAGE_DIR BUILD_BIN_DIR WORK_DIR
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
package_dir="$2"
build_bin="$3"
work="$4"
. "$source_dir/tests/packaging/system_test.sh"
need_commands dpkg dpkg-deb dpkg-query
need_root "dpkg -i"

deb=$(the_package "$package_dir" deb)
name=$(dpkg-deb -f "$deb" Package)
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q ' installed$'; then
  cannot_run "$name is installed on this machine already; this test would remove it"
fi
# The package's files (not its folders), as absolute paths.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
for file in $files; do
  [ ! -e "$file" ] || cannot_run "$file is in place already; installing $name would replace it"
done

rm -rf "$work"
mkdir -p "$work"
installed=0
remove_package() {
  if [ "$installed" = 1 ]; then dpkg --purge "$name" >/dev/null 2>&1 || true; fi
}
trap remove_package EXIT
# dpkg waits for nobody: another dpkg or apt at work holds its lock for a while.
for attempt in $(seq 60); do
  if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
    installed=1
    break
  fi
  if ! grep -q "lock" "$work/dpkg.log" || [ "$attempt" -eq 60 ]; then
    cat "$work/dpkg.log"
    echo "FAILED: dpkg -i $deb"
    exit 1
  fi
  sleep 1
done

# From PATH, in a folder apart from the build: tamo_match knows its place from the system.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
[ "$(command -v tamo_match)" = /usr/bin/tamo_match ] || {
  echo "FAILED: tamo_match on PATH is $(command -v tamo_match || echo nothing)"
  exit 1
}
cd "$work"
tamo_match --ticks 200 --seed 5 --out match --json >installed.json
"$build_bin/tamo_match" --ticks 200 --seed 5 --out built --json >built.json
for expected in '"agent":"/usr/lib/tamo_agent/homing/tamo_agent"' \
  '"agent":"/usr/lib/tamo_agent/chase/tamo_agent"' '"checked_against":"homing"' \
  '"checked_against":"chase"'; do
  grep -qF "$expected" installed.json || {
    cat installed.json
    echo "FAILED: the installed tamo_match's summary lacks $expected"
    exit 1
  }
done
hash() { grep -o '"replay_hash":"[0-9a-f]*"' "$1"; }
if [ -z "$(hash installed.json)" ] || [ "$(hash installed.json)" != "$(hash built.json)" ]; then
  echo "FAILED: installed $(hash installed.json), built $(hash built.json)"
  exit 1
fi
tamo_view match/replay.jsonl -o viewed.html >/dev/null
[ -s viewed.html ] || {
  echo "FAILED: tamo_view wrote no page"
  exit 1
}
tamo_decide homing match/*-0.states --json >decided.jsonl
head -n 1 decided.jsonl | grep -q '"tick":0' || {
  echo "FAILED: tamo_decide did not replay the homing seat's states"
  exit 1
}
echo "installed $name: played from PATH with $(hash installed.json), as the build plays"

owned=$(dpkg -L "$name")
dpkg --purge "$name" >"$work/dpkg.log" 2>&1 || {
  cat "$work/dpkg.log"
  exit 1
}
installed=0
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'installed'; then
  echo "FAILED: $name is still known to dpkg: $(dpkg-query -W -f='${Status}' "$name")"
  exit 1
fi
left=""
for path in $owned; do
  case "$path" in /usr | /usr/bin | /usr/lib | /usr/share | /usr/share/doc | /.) continue ;; esac
  [ ! -e "$path" ] || left+=" $path"
done
[ -z "$left" ] || {
  echo "FAILED: removed, $name left behind:$left"
  exit 1
}
echo "removed $name: nothing left behind"
cd /
rm -rf "$work"

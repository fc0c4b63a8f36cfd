#!/usr/bin/env bash
# Runs the examples of README.md and docs/*.md against a build, in a temporary folder, with
# small arguments where they are long. Fails when an example exits with anything but 0, or
# when README.md has no example left to run.
#
# An example is a line of a ```sh block (a line ending in \ goes on with the next; in a block
# with "$ " prompts only the prompted lines are commands). It runs when it starts with one of
# the built programs (build/linux/bin/..., also after `time`), `mkdir`, `cp`,
# `cd build/linux/tests/` or `scripts/soak`. The rest is listed as not run: scripts/play and
# scripts/test themselves, cmake, Wine, node, and whatever needs other machines
# (ssh, GNU parallel, Slurm); scripts/check-docs checks their option names.
#
# Made small: --games N plays 2 games; a tamo_match that plays plays 50 ticks (a position of
# a replay is its tick 30, and a book takes one every 10 ticks); scripts/soak
# 300 ticks; the storm 100 toggles, the end stress 20 ends; nav_bench one short repetition of
# the open field. /tmp/... becomes a folder inside the temporary one.
#
# The temporary folder stands for a checkout after scripts/play: build/linux/bin and
# build/linux/tests lead to BUILD_DIR's, scripts/ to the source's, build/linux/match holds a
# short match as scripts/play leaves it, and path/to/your/agent is a copy of the chase
# edition. The Python host of docs/hosting-by-hand.md runs too, with the agent it serves.
# Usage: run_examples.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$(cd "$1" && pwd)"
build="$(cd "$2" && pwd)"
bin="$build/bin"

work="$(mktemp -d "${TMPDIR:-/tmp}/tamo-docs-XXXXXX")"
demo_block=/dev/shm/demo
demo_block_was_there=0
[ -e "$demo_block" ] && demo_block_was_there=1
cleanup() {
  rm -rf "$work"
  if [ "$demo_block_was_there" = 0 ]; then rm -f "$demo_block"; fi
}
trap cleanup EXIT

# --- the temporary checkout -------------------------------------------------------------
mkdir -p "$work/build/linux" "$work/tmp" "$work/path/to/your" "$work/logs"
ln -s "$bin" "$work/build/linux/bin"
ln -s "$build/tests" "$work/build/linux/tests"
ln -s "$src/scripts" "$work/scripts"
cp "$bin/chase/tamo_agent" "$work/path/to/your/agent"
# What scripts/play plays, shorter.
(cd "$work" && build/linux/bin/tamo_match --ticks 50 --out build/linux/match >logs/play.txt 2>&1) || {
  cat "$work/logs/play.txt"
  echo "FAILED: the match scripts/play would play"
  exit 1
}

# A sandbox that `--sandbox on` insists on may be impossible here (no user namespaces).
sandbox=1
if ! (cd "$work" && build/linux/bin/tamo_match --ticks 1 --sandbox on --out tmp/probe \
      >logs/probe.txt 2>&1); then
  sandbox=0
  echo "no sandbox can be made here: examples with --sandbox on are not run"
fi

# --- the examples ---------------------------------------------------------------------
# Prints FILE:LINE, a tab and the command, one example a line.
extract='
function flush(    i, line, start, next_line) {
  for (i = 1; i <= n; i++) {
    line = text[i]
    sub(/^[[:space:]]+/, "", line)
    if (prompted) {
      if (line !~ /^\$ /) continue
      sub(/^\$ /, "", line)
    }
    start = at[i]
    while (line ~ /\\$/ && i < n) {
      sub(/\\$/, "", line)
      i++
      next_line = text[i]
      sub(/^[[:space:]]+/, " ", next_line)
      line = line next_line
    }
    if (line ~ /^#/ || line ~ /^[[:space:]]*$/) continue
    print FILENAME ":" start "\t" line
  }
}
FNR == 1 { block = "" }
/^[[:space:]]*```/ {
  if (block == "") {
    block = ($0 ~ /^[[:space:]]*```sh[[:space:]]*$/) ? "sh" : "other"
    n = 0
    prompted = 0
  } else {
    if (block == "sh") flush()
    block = ""
  }
  next
}
block == "sh" { n++; text[n] = $0; at[n] = FNR; if ($0 ~ /^[[:space:]]*\$ /) prompted = 1 }
'
mapfile -t examples < <(cd "$src" && awk "$extract" README.md docs/*.md)

runs_here() {
  case "$1" in
    build/linux/bin/* | "time build/linux/bin/"* | "mkdir "* | "cp "* | \
      "cd build/linux/tests/"* | "scripts/soak "*) return 0 ;;
  esac
  return 1
}

shrink() {
  local c="$1"
  c="$(sed -E -e 's/--games [0-9]+/--games 2/g' \
              -e 's/--ticks [0-9]+/--ticks 50/g' \
              -e 's/--every [0-9]+/--every 10/g' \
              -e 's/(replay\.jsonl):[0-9]+/\1:30/g' \
              -e 's/TAMO_STORM_TOGGLES=[0-9]+/TAMO_STORM_TOGGLES=100/g' \
              -e 's/TAMO_END_STRESS_RUNS=[0-9]+/TAMO_END_STRESS_RUNS=20/g' \
              -e 's#scripts/soak [0-9]+#scripts/soak 300#g' \
              -e 's#--benchmark_repetitions=[0-9]+#--benchmark_repetitions=1 --benchmark_min_time=0.01 --benchmark_filter=^plan_waypoint/open#g' \
              -e "s#(^|[ '\"=])/tmp/#\\1$work/tmp/#g" <<<"$c")"
  if [[ $c == *bin/tamo_match* && $c != *--tally* && $c != *--ticks* ]]; then
    c="$(sed -E 's#(bin/tamo_match)( |$)#\1 --ticks 50\2#g' <<<"$c")"
  fi
  printf '%s' "$c"
}

# Every stage of the pipeline must end with 0; an earlier stage may end by SIGPIPE (141), as
# `tamo_decide ... | head -3` does when head has read enough.
statuses='s=("${PIPESTATUS[@]}"); last=$((${#s[@]} - 1))
for i in "${!s[@]}"; do
  if [ "${s[$i]}" != 0 ] && { [ "${s[$i]}" != 141 ] || [ "$i" = "$last" ]; }; then exit "${s[$i]}"; fi
done'

failed=0
ran=0
ran_readme=0
for example in "${examples[@]}"; do
  where="${example%%$'\t'*}"
  command="${example#*$'\t'}"
  if ! runs_here "$command"; then
    echo "not run  $where: $command"
    continue
  fi
  if [ "$sandbox" = 0 ] && [[ $command == *"--sandbox on"* ]]; then
    echo "not run  $where: $command (no sandbox here)"
    continue
  fi
  small="$(shrink "$command")"
  ran=$((ran + 1))
  [[ $where == README.md:* ]] && ran_readme=$((ran_readme + 1))
  log="$work/logs/$ran.txt"
  started=$SECONDS
  if (cd "$work" && TAMO_BIN="$bin" timeout 120 bash -c "$small"$'\n'"$statuses") >"$log" 2>&1; then
    echo "ok       $where: $small ($((SECONDS - started)) s)"
  else
    status=$?
    echo "FAILED   $where: $small (exit $status)"
    if [ "$(wc -l <"$log")" -le 24 ]; then
      sed 's/^/    /' "$log"
    else
      head -n 12 "$log" | sed 's/^/    /'
      echo "    ..."
      tail -n 12 "$log" | sed 's/^/    /'
    fi
    failed=1
  fi
done

# --- the Python host of docs/hosting-by-hand.md, with the agent it serves ------------------
page="$src/docs/hosting-by-hand.md"
awk '/^```python/ { inside = 1; next } /^```/ { inside = 0 } inside' "$page" >"$work/demo_host.py"
if [ ! -s "$work/demo_host.py" ]; then
  echo "FAILED   docs/hosting-by-hand.md: no Python host found"
  failed=1
else
  ran=$((ran + 1))
  (cd "$work" && exec python3 demo_host.py >logs/demo_host.txt 2>&1) &
  host=$!
  # The agent looks for its host once: start it when the host listens.
  for _ in $(seq 200); do
    grep -q 'TAMOdemo-0' /proc/net/unix && break
    kill -0 "$host" 2>/dev/null || break
    sleep 0.05
  done
  agent_status=0
  (cd "$work" && timeout 30 build/linux/bin/homing/tamo_agent demo-0) >"$work/logs/demo_agent.txt" 2>&1 ||
    agent_status=$?
  host_status=0
  wait "$host" || host_status=$?
  if [ "$agent_status" = 0 ] && [ "$host_status" = 0 ] && grep -q '^tick 3 ' "$work/logs/demo_host.txt"; then
    echo "ok       docs/hosting-by-hand.md: python3 demo_host.py with build/linux/bin/homing/tamo_agent demo-0"
    sed 's/^/    /' "$work/logs/demo_host.txt"
  else
    echo "FAILED   docs/hosting-by-hand.md: the Python host (exit $host_status) with the agent (exit $agent_status)"
    sed 's/^/    host: /' "$work/logs/demo_host.txt"
    sed 's/^/    agent: /' "$work/logs/demo_agent.txt"
    failed=1
  fi
fi

if [ "$ran_readme" = 0 ]; then
  echo "FAILED   README.md: no example found to run"
  failed=1
fi
echo "$ran examples run"
exit "$failed"

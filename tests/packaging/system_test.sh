# shellcheck shell=bash
# What the tests that run the installed programs with real system tools share (sourced, not
# run): how a missing tool or daemon is reported, the package unpacked, a free port, waiting
# with a deadline, and the tally of results files compared with one run's.

# The daemons and dpkg's helpers live in sbin, which a person's PATH may lack.
PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"

# A tool or daemon that cannot start: under CI=true the test fails; elsewhere it is skipped
# (ctest reads exit 77 as skipped) with the reason.
cannot_run() {
  if [ "${CI:-}" = true ]; then
    echo "FAILED: $1 (CI=true: nothing may be skipped)"
    exit 1
  fi
  echo "skipped: $1"
  exit 77
}

need_commands() {
  local command
  for command in "$@"; do
    command -v "$command" >/dev/null || cannot_run "$command is not installed (scripts/install-deps)"
  done
}

need_root() {
  [ "$(id -u)" -eq 0 ] || cannot_run "$1 needs root"
}

# The path of the one package ending in .EXTENSION (deb, zip) in PACKAGE_DIR.
the_package() {
  local packages=("$1"/*."$2")
  if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
    echo "expected one .$2 package in $1, found: ${packages[*]}" >&2
    return 1
  fi
  echo "${packages[0]}"
}

# A fresh folder WORK (its absolute path left in $work) with the Debian package of
# PACKAGE_DIR unpacked into WORK/root, as a worker installs it; $tamo_match and $editions
# name its programs there.
unpack_package() {
  local deb
  deb=$(the_package "$1" deb)
  rm -rf "$2"
  mkdir -p "$2"
  work="$(cd "$2" && pwd)"
  dpkg-deb -x "$deb" "$work/root"
  # shellcheck disable=SC2034  # for the scripts that source this
  tamo_match="$work/root/usr/bin/tamo_match"
  editions="$work/root/usr/lib/tamo_agent"
}

# A TCP port on 127.0.0.1 that nothing listens on now, below the range the system hands out
# to outgoing connections: a port in that range may be held by one at any moment (neither
# listening nor free to bind), as CI once found with sshd.
free_port() {
  local low=32768 port
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  [ "$low" -gt 11000 ] || low=32768
  for _ in $(seq 100); do
    port=$((10000 + RANDOM % (low - 10000)))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}

# Runs COMMAND... every 0.2 s until it succeeds; false once SECONDS have passed.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# One uninterrupted run of what the recipes shard, by the same installed programs, into WORK:
# the series of SERIES_GAMES games from seed 1 with SERIES_OPTIONS (whole-series/), and the
# round robin of three from seed 1, 4 games a pairing, with POOL_OPTIONS (whole-pool/).
one_run() {
  local match="$1" editions="$2" work="$3" series_games="$4" series_options pool_options
  read -ra series_options <<<"$5"
  read -ra pool_options <<<"$6"
  "$match" --agent0 "$editions/homing/tamo_agent" --name0 new \
    --agent1 "$editions/chase/tamo_agent" --name1 old --seed 1 --games "$series_games" --jobs 2 \
    --out "$work/whole-series" "${series_options[@]}" --quiet >/dev/null
  "$match" --tournament round-robin --agent "homing=$editions/homing/tamo_agent" \
    --agent "chase=$editions/chase/tamo_agent" --agent "homing-b=$editions/homing/tamo_agent" \
    --seed 1 --games 4 --jobs 2 --out "$work/whole-pool" "${pool_options[@]}" --quiet >/dev/null
}

# The tally of FILES... as JSON equals the tally of WHOLE, one run's results: the same games,
# table and statistics. Think times are the machines' timing, not the games', and only a tally
# of several files checks its shards: both are left out. NAME says which in the messages.
same_tally() {
  local name="$1" match="$2" whole="$3"
  shift 3
  local shards whole_tally
  untimed() { sed -E -e 's/,"think_time":(null|\{[^}]*\}|\[[^]]*\])//g' -e 's/,"shards":.*$/}/'; }
  shards=$("$match" --tally "$@" --json | untimed)
  whole_tally=$("$match" --tally "$whole" --json | untimed)
  if [ "$shards" != "$whole_tally" ]; then
    echo "$name: the shards tally differently from one run"
    echo "one run:    $whole_tally"
    echo "the shards: $shards"
    return 1
  fi
  echo "$name: the shards tally as one run"
}

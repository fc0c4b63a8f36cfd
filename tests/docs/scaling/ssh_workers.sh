#!/usr/bin/env bash
# The ssh recipes of docs/scaling.md, the very files, through GNU parallel and a real OpenSSH
# server: sshd started by this test on 127.0.0.1 and a port of its own, with host and user
# keys it makes (key login only). Two workers in the ssh login file under two names, each a
# login to that server; each shard runs in a folder of its own there (parallel's --workdir),
# its results come back here (--return) and its folder there is removed (--cleanup). The
# package is unpacked into the test's folder, the workers run its programs. The shards,
# tallied, must equal one run over the same seeds. sshd is stopped by its process id, also on
# failure.
# Usage: ssh_workers.sh SOURCE_DIR PACKAGE_DIR WORK_DIR
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
package_dir="$2"
work="$3"
. "$source_dir/tests/packaging/system_test.sh"
need_commands /usr/sbin/sshd ssh ssh-keygen parallel rsync dpkg-deb

unpack_package "$package_dir" "$work"

# --- the server and the workers' logins -------------------------------------------------
keys="$work/ssh"
mkdir -p "$keys"
chmod 700 "$keys"
ssh-keygen -q -t ed25519 -N '' -C tamo-test-host -f "$keys/host_key"
ssh-keygen -q -t ed25519 -N '' -C tamo-test-user -f "$keys/user_key"
cp "$keys/user_key.pub" "$keys/authorized_keys"
user="$(id -un)"
port="$(free_port)"
cat >"$keys/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $keys/host_key
PidFile $keys/sshd.pid
AuthorizedKeysFile $keys/authorized_keys
AllowUsers $user
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
EOF
# Two names for the same server: parallel keeps one of two identical login lines.
cat >"$keys/ssh_config" <<EOF
Host worker-a worker-b
  HostName 127.0.0.1
  Port $port
  User $user
  IdentityFile $keys/user_key
  IdentitiesOnly yes
  HostKeyAlias tamo-test-worker
  UserKnownHostsFile $keys/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  LogLevel ERROR
EOF
echo "tamo-test-worker $(cat "$keys/host_key.pub")" >"$keys/known_hosts"
printf 'worker-a\nworker-b\n' >"$work/hosts.txt"

# Run as root, sshd wants the privilege separation folder Debian's service makes.
[ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd
sshd=""
remote_home=""
stop_sshd() {
  [ -z "$sshd" ] || kill "$sshd" 2>/dev/null || true
  [ -z "$sshd" ] || wait "$sshd" 2>/dev/null || true
  # What a failed run may have left in the workers' home, by this test's own name.
  [ -z "$remote_home" ] || [ -z "${RUNS:-}" ] || rm -rf "${remote_home:?}/$RUNS"
}
trap stop_sshd EXIT
/usr/sbin/sshd -D -f "$keys/sshd_config" -E "$keys/sshd.log" &
sshd=$!
ssh_cmd="ssh -F $keys/ssh_config"
logs_in() { $ssh_cmd worker-a true 2>/dev/null; }
wait_until 20 logs_in || {
  cat "$keys/sshd.log"
  cannot_run "no login through the test's sshd on port $port"
}
echo "sshd up on 127.0.0.1:$port, logins as $user"

# On the workers each shard plays in a folder parallel makes for it (--workdir ...), under
# the login's home, and removes once its results are back. The results' folder has a name of
# this test's own, so that one left in the home (a shard run there) is seen.
# shellcheck disable=SC2016 # $HOME is the worker's
remote_home="$($ssh_cmd worker-a 'echo $HOME')"
remote_tmp="$remote_home/.parallel/tmp"
before_remote=$(ls -A "$remote_tmp" 2>/dev/null || true)
export RUNS="tamo-ssh-test-$$"

# --- the recipes ------------------------------------------------------------------------
export HOSTS="$work/hosts.txt" SSH="$ssh_cmd" TAMO_MATCH="$tamo_match"
# A generous deadline: no game misses one, so a seed plays the same wherever it is played.
export MATCH_OPTIONS="--ticks 300 --turn-ms 2000"
# parallel's own options from the environment: a log of which worker ran which shard.
mkdir -p "$work/here"
(cd "$work/here" &&
  PARALLEL="--joblog $work/series.log" AGENT0="$editions/homing/tamo_agent" NAME0=new \
    AGENT1="$editions/chase/tamo_agent" NAME1=old FIRST_SEED=1 LAST_SEED=8 SHARD_SEEDS=2 \
    "$source_dir/docs/scaling/ssh-series.sh")
pool_agents="homing=$editions/homing/tamo_agent chase=$editions/chase/tamo_agent"
pool_agents+=" homing-b=$editions/homing/tamo_agent"
(cd "$work/here" &&
  PARALLEL="--joblog $work/pool.log" AGENTS="$pool_agents" FIRST_SEED=1 LAST_SEED=2 \
    SHARD_SEEDS=1 "$source_dir/docs/scaling/ssh-tournament.sh")

# Both workers took shards; every shard came back here; nothing is left there.
for log in series pool; do
  for worker in worker-a worker-b; do
    grep -q "$worker" "$work/$log.log" || {
      cat "$work/$log.log"
      echo "FAILED: $worker ran none of the $log's shards"
      exit 1
    }
  done
  if awk 'NR > 1 && $7 != 0 { bad = 1 } END { exit !bad }' "$work/$log.log"; then
    cat "$work/$log.log"
    echo "FAILED: a shard of the $log failed"
    exit 1
  fi
done
for shard in 1 3 5 7; do
  [ -s "$work/here/$RUNS/shard-$shard.jsonl" ] || {
    ls -R "$work/here"
    echo "FAILED: shard $shard's results did not come back"
    exit 1
  }
done
[ ! -e "$remote_home/$RUNS" ] || {
  echo "FAILED: the shards left their results in the workers' home: $remote_home/$RUNS"
  exit 1
}
after_remote=$(ls -A "$remote_tmp" 2>/dev/null || true)
[ "$before_remote" = "$after_remote" ] || {
  echo "FAILED: the workers' shard folders were left in $remote_tmp:"
  comm -13 <(echo "$before_remote") <(echo "$after_remote")
  exit 1
}

# --- against one run --------------------------------------------------------------------
one_run "$tamo_match" "$editions" "$work" 16 "$MATCH_OPTIONS" "$MATCH_OPTIONS"
same_tally series "$tamo_match" "$work/whole-series/results.jsonl" "$work/here/$RUNS"/shard-*.jsonl
same_tally tournament "$tamo_match" "$work/whole-pool/results.jsonl" "$work/here/$RUNS"/pool-*.jsonl

stop_sshd
trap - EXIT
rm -rf "$work"

#!/usr/bin/env bash
# The Slurm recipes of docs/scaling.md, the very files, on a one-node cluster of this
# machine's own: munged, slurmctld and slurmd from Debian's packages, with a configuration,
# ports, folders and a munge key of this test's. The package is unpacked into a folder of the
# test's, and the arrays run its programs as a node would. The series array has a task
# requeued while it plays (`scontrol requeue`), with its results file's last line then cut
# in half as a kill in the middle of a write leaves it: the task runs again and plays only
# the games its file lacks. Each array's shards, tallied, must equal one run over the same
# seeds by the same programs. The daemons are stopped by their process ids, also on failure.
# Usage: slurm_arrays.sh SOURCE_DIR PACKAGE_DIR WORK_DIR
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
package_dir="$2"
work="$3"
. "$source_dir/tests/packaging/system_test.sh"
need_commands munged slurmctld slurmd sbatch squeue scontrol sinfo dpkg-deb
need_root "slurmd (it starts jobs as their users)"

unpack_package "$package_dir" "$work"

# --- the cluster ------------------------------------------------------------------------
cluster="$work/cluster"
mkdir -p "$cluster/munge" "$cluster/socket" "$cluster/state" "$cluster/spool" "$cluster/log"
chmod 700 "$cluster/munge"
chmod 755 "$cluster/socket" # munged wants its socket's folder open to every user
dd if=/dev/urandom of="$cluster/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$cluster/munge/munge.key"
node="$(hostname -s)"
ctld_port="$(free_port)"
slurmd_port="$(free_port)"
# Requeued jobs wait for the credential's lifetime (cred_expire) before they start again,
# 120 s by default; the scheduler looks every second; a task's processes get 2 s between
# SIGTERM and SIGKILL. Jobs are kept five minutes after they end, for their exit codes.
cat >"$cluster/slurm.conf" <<EOF
ClusterName=tamotest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$cluster/socket/munge.socket,cred_expire=5
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/log/slurmctld.log
SlurmdLogFile=$cluster/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
SchedulerParameters=sched_interval=1,bf_interval=1
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
KillWait=2
MinJobAge=300
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc)
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$cluster/slurm.conf"

daemons=()
jobs_submitted=()
no_jobs_left() { [ -z "$(squeue -h 2>/dev/null)" ]; }
stop_daemons() {
  local pid
  # A test that failed half-way leaves its tasks running: ended first, while slurmd can.
  if [ ${#jobs_submitted[@]} -gt 0 ]; then
    scancel "${jobs_submitted[@]}" 2>/dev/null || true
    wait_until 15 no_jobs_left || true
  fi
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do wait "$pid" 2>/dev/null || true; done
}
show_logs() {
  local log
  for log in "$cluster"/log/* "$work"/*/slurm-*.out; do
    [ -f "$log" ] || continue
    echo "--- $log"
    tail -n 20 "$log"
  done
}
trap stop_daemons EXIT
munged --foreground --force --socket="$cluster/socket/munge.socket" \
  --key-file="$cluster/munge/munge.key" --pid-file="$cluster/munge/munged.pid" \
  --seed-file="$cluster/munge/munged.seed" --log-file="$cluster/log/munged.log" \
  >"$cluster/log/munged.out" 2>&1 &
daemons+=($!)
wait_until 10 test -S "$cluster/socket/munge.socket" || {
  show_logs
  cannot_run "munged did not start"
}
slurmctld -D -f "$SLURM_CONF" >"$cluster/log/slurmctld.out" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" >"$cluster/log/slurmd.out" 2>&1 &
daemons+=($!)
node_idle() { [ "$(sinfo -h -n "$node" -o %T 2>/dev/null)" = idle ]; }
wait_until 30 node_idle || {
  show_logs
  cannot_run "the one-node Slurm cluster did not come up"
}
echo "cluster up: node $node with $(nproc) processors, ports $ctld_port and $slurmd_port"

# --- the arrays -------------------------------------------------------------------------
# What every shard and the one runs pass alike: a generous deadline, so that no game misses
# one and a seed plays the same wherever it is played.
export TAMO_MATCH="$tamo_match" TMPDIR="$work/scratch"
export MATCH_OPTIONS="--ticks 3000 --turn-ms 2000"
mkdir -p "$TMPDIR"

# The series: two tasks of six seeds (twelve games) each, one processor each, so that both
# run at once on the node.
mkdir -p "$work/series"
series_job=$(cd "$work/series" &&
  AGENT0="$editions/homing/tamo_agent" NAME0=new AGENT1="$editions/chase/tamo_agent" \
    NAME1=old SHARD_SEEDS=6 sbatch --parsable --array=0-1 --cpus-per-task=1 \
    "$source_dir/docs/scaling/series.sbatch")
series_job="${series_job%%;*}"
jobs_submitted+=("$series_job")

# The tournament: three agents round robin, two tasks of one seed a pairing each.
mkdir -p "$work/pool"
pool_agents="homing=$editions/homing/tamo_agent chase=$editions/chase/tamo_agent"
pool_agents+=" homing-b=$editions/homing/tamo_agent"
pool_job=$(cd "$work/pool" &&
  AGENTS="$pool_agents" SHARD_SEEDS=1 MATCH_OPTIONS="--ticks 300 --turn-ms 2000" \
    sbatch --parsable --array=0-1 --cpus-per-task=1 "$source_dir/docs/scaling/tournament.sbatch")
pool_job="${pool_job%%;*}"
jobs_submitted+=("$pool_job")
echo "submitted: series $series_job, tournament $pool_job"

# The series' first task, requeued once a few of its games are in.
first="$work/series/runs/shard-1.jsonl"
lines_in() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
some_games_in() { [ "$(lines_in "$first")" -ge 3 ]; }
wait_until 60 some_games_in || {
  show_logs
  echo "FAILED: the series' first task recorded no games"
  exit 1
}
scontrol requeue "${series_job}_0"
# Once its processes are gone, its last line is cut as a kill in mid-write leaves it.
task_state() { squeue -h -j "${series_job}_0" -o %T 2>/dev/null; }
# Whether a process whose command line holds TEXT runs (read from /proc: procps may be missing).
running() {
  local cmdline words
  for cmdline in /proc/[0-9]*/cmdline; do
    mapfile -d '' words <"$cmdline" 2>/dev/null || continue
    [[ "${words[*]}" == *"$1"* ]] && return 0
  done
  return 1
}
task_stopped() {
  [ "$(task_state)" = PENDING ] && ! running "$TMPDIR/tamo-series-$series_job-1"
}
wait_until 30 task_stopped || {
  show_logs
  echo "FAILED: the requeued task did not stop (state $(task_state))"
  exit 1
}
before=$(lines_in "$first")
if [ "$before" -ge 12 ]; then
  echo "FAILED: the task had finished all its games before the requeue took it"
  exit 1
fi
head -n $((before - 1)) "$first" >"$work/kept.jsonl"
tail -n 1 "$first" | head -c 100 >>"$work/kept.jsonl"
cp "$work/kept.jsonl" "$first"
echo "requeued the series' first task after $before of 12 games; its last line cut in half"

# Both arrays to their end.
array_done() { [ -z "$(squeue -h -j "$series_job,$pool_job" 2>/dev/null)" ]; }
wait_until 150 array_done || {
  show_logs
  squeue
  echo "FAILED: the arrays did not finish in time"
  exit 1
}
for task in "${series_job}_0" "${series_job}_1" "${pool_job}_0" "${pool_job}_1"; do
  state=$(scontrol show job "$task" | grep -o 'JobState=[A-Z]*\|ExitCode=[0-9:]*\|Restarts=[0-9]*' |
    tr '\n' ' ')
  echo "$task: $state"
  case "$state" in
    *JobState=COMPLETED*ExitCode=0:0*) ;;
    *)
      show_logs
      echo "FAILED: $task did not complete"
      exit 1
      ;;
  esac
done
scontrol show job "${series_job}_0" | grep -q 'Restarts=1' || {
  echo "FAILED: the requeued task did not run again"
  exit 1
}

# --- against one run --------------------------------------------------------------------
# The requeued task kept the whole games it had (byte for byte: they were not played again)
# and played the rest; no line is glued to the cut one.
if ! cmp -s <(head -n $((before - 1)) "$first") <(head -n $((before - 1)) "$work/kept.jsonl"); then
  echo "FAILED: the games recorded before the requeue were not kept as they were"
  exit 1
fi
[ "$(lines_in "$first")" -eq 12 ] || {
  echo "FAILED: the requeued task's file has $(lines_in "$first") lines, not 12"
  exit 1
}
grep -q "ended in a line cut short" "$work/series"/slurm-*_0.out || {
  echo "FAILED: the cut line was not mended as the task ran again"
  exit 1
}

one_run "$tamo_match" "$editions" "$work" 24 "$MATCH_OPTIONS" "--ticks 300 --turn-ms 2000"
same_tally series "$tamo_match" "$work/whole-series/results.jsonl" "$work/series"/runs/shard-*.jsonl
same_tally tournament "$tamo_match" "$work/whole-pool/results.jsonl" "$work/pool"/runs/pool-*.jsonl

stop_daemons
trap - EXIT
rm -rf "$work"

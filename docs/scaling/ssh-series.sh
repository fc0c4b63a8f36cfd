#!/bin/bash
# A long series spread over other machines with GNU parallel over ssh: one shard of seeds at a
# time on each machine of the ssh login file, which plays a game per processor; each shard's
# results file comes back here into runs/, the shard's own folder there is removed. Then
# `tamo_match --tally runs/shard-*.jsonl` reads them all (docs/scaling.md).
#
# Run it here, in the folder the results are to come back to. Every setting comes from the
# environment; unset, each has the value shown below. Every machine needs tamo_match and
# the agents at the same paths, and rsync (parallel brings the files back with it).
set -euo pipefail

# One ssh login (user@host) a line, this machine too as user@localhost: each shard runs in a
# folder of its own there, which parallel removes once the results are back, and from ':'
# (this machine without ssh) parallel would bring nothing back.
hosts="${HOSTS:-hosts.txt}"
ssh="${SSH:-ssh}"           # the ssh command, with its options (-F config, -p port...)
tamo_match="${TAMO_MATCH:-/usr/bin/tamo_match}"
agent0="${AGENT0:-/usr/lib/tamo_agent/homing/tamo_agent}" # the agent under test
name0="${NAME0:-homing}"
agent1="${AGENT1:-/usr/lib/tamo_agent/chase/tamo_agent}" # its opponent
name1="${NAME1:-chase}"
first_seed="${FIRST_SEED:-1}"
last_seed="${LAST_SEED:-1000}"
shard_seeds="${SHARD_SEEDS:-20}" # seeds a shard plays, each twice with the seats swapped
runs="${RUNS:-runs}"             # relative: here, and inside each shard's folder there
options="${MATCH_OPTIONS:-}"     # what every shard passes alike: --ticks, --turn-ms...

# The command a machine runs, {} the shard's first seed, the words quoted for its shell.
there=$(printf %q "$runs")
play=$(printf '%q ' "$tamo_match" --agent0 "$agent0" --name0 "$name0" --agent1 "$agent1" \
  --name1 "$name1" --games $((2 * shard_seeds)))
# 50 shards of 20 seeds (40 games) each: 2,000 games over seeds 1 to 1,000.
seq "$first_seed" "$shard_seeds" "$last_seed" |
  parallel --sshloginfile "$hosts" --ssh "$ssh" --jobs 1 --workdir ... \
    --return "$runs/shard-{}.jsonl" --cleanup \
    "mkdir -p $there && $play --seed {} --out $there/shard-{} --results $there/shard-{}.jsonl $options >/dev/null"

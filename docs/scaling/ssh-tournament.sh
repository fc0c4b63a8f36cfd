#!/bin/bash
# A tournament spread over other machines with GNU parallel over ssh: every shard plays the
# same tournament of the same agents on its own seeds, one shard at a time on each machine of
# the ssh login file; each shard's results file comes back here into runs/, the shard's own
# folder there is removed. Then `tamo_match --tally runs/pool-*.jsonl` prints the crosstable
# and the ratings of the whole (docs/scaling.md).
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
# The agents, LABEL=PATH separated by spaces: the same labels and programs in every shard.
read -ra agents <<<"${AGENTS:-homing=/usr/lib/tamo_agent/homing/tamo_agent chase=/usr/lib/tamo_agent/chase/tamo_agent}"
tournament="${TOURNAMENT:-round-robin}" # or gauntlet: the first agent against each other one
first_seed="${FIRST_SEED:-1}"
last_seed="${LAST_SEED:-100}"
shard_seeds="${SHARD_SEEDS:-10}" # seeds a shard plays per pairing, each twice
runs="${RUNS:-runs}"             # relative: here, and inside each shard's folder there
options="${MATCH_OPTIONS:-}"     # what every shard passes alike: --ticks, --turn-ms...

# The command a machine runs, {} the shard's first seed, the words quoted for its shell.
there=$(printf %q "$runs")
agent_options=()
for agent in "${agents[@]}"; do agent_options+=(--agent "$agent"); done
play=$(printf '%q ' "$tamo_match" --tournament "$tournament" "${agent_options[@]}" \
  --games $((2 * shard_seeds)))
# 10 shards of 10 seeds (20 games a pairing) each, over seeds 1 to 100.
seq "$first_seed" "$shard_seeds" "$last_seed" |
  parallel --sshloginfile "$hosts" --ssh "$ssh" --jobs 1 --workdir ... \
    --return "$runs/pool-{}.jsonl" --cleanup \
    "mkdir -p $there && $play --seed {} --out $there/pool-{} --results $there/pool-{}.jsonl $options >/dev/null"

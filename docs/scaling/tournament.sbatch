#!/bin/bash
# A tournament as a Slurm job array: every task plays the same tournament of the same agents,
# each on its own seeds, into its own results file in a shared folder; `tamo_match --tally`
# over the files prints the crosstable and the ratings of the whole (docs/scaling.md).
#
# Submit it from the shared folder: `sbatch tournament.sbatch`. The #SBATCH lines are the
# sizes (10 tasks of 4 processors); sbatch's own options win over them. Everything else comes
# from the environment, which sbatch passes on; unset, each has the value shown below.
#
# A task stopped on the way (preempted, its node lost, `scontrol requeue`) runs again from the
# start: the same command plays only the games its results file lacks.
#SBATCH --job-name=tamo-pool
#SBATCH --array=0-9
#SBATCH --cpus-per-task=4
#SBATCH --time=00:30:00
#SBATCH --requeue
#SBATCH --open-mode=append
set -euo pipefail

tamo_match="${TAMO_MATCH:-/usr/bin/tamo_match}"
# The agents, LABEL=PATH separated by spaces: the same labels and programs in every task.
read -ra agents <<<"${AGENTS:-homing=/usr/lib/tamo_agent/homing/tamo_agent chase=/usr/lib/tamo_agent/chase/tamo_agent}"
tournament="${TOURNAMENT:-round-robin}" # or gauntlet: the first agent against each other one
first_seed="${FIRST_SEED:-1}"
shard_seeds="${SHARD_SEEDS:-10}" # seeds a task plays per pairing, each twice
runs="${RUNS:-runs}"             # the shared folder the results files go into
read -ra options <<<"${MATCH_OPTIONS:-}" # what every shard passes alike: --ticks, --turn-ms...

seed=$((first_seed + SLURM_ARRAY_TASK_ID * shard_seeds))
agent_options=()
for agent in "${agents[@]}"; do agent_options+=(--agent "$agent"); done
mkdir -p "$runs"
"$tamo_match" --tournament "$tournament" "${agent_options[@]}" \
  --seed "$seed" --games $((2 * shard_seeds)) --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --out "${TMPDIR:-/tmp}/tamo-pool-$SLURM_ARRAY_JOB_ID-$seed" --results "$runs/pool-$seed.jsonl" \
  "${options[@]}" >/dev/null

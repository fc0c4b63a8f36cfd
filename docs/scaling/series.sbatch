#!/bin/bash
# A long series as a Slurm job array: one task a shard of seeds, each writing its own results
# file into a shared folder; `tamo_match --tally` reads them all (docs/scaling.md).
#
# Submit it from the shared folder: `sbatch series.sbatch`. The #SBATCH lines are the sizes
# (50 tasks of 4 processors); sbatch's own options win over them, as in
# `sbatch --array=0-9 --cpus-per-task=2 series.sbatch`. Everything else comes from the
# environment, which sbatch passes on; unset, each has the value shown below.
#
# A task stopped on the way (preempted, its node lost, `scontrol requeue`) runs again from the
# start: the same command plays only the games its results file lacks.
#SBATCH --job-name=tamo-series
#SBATCH --array=0-49
#SBATCH --cpus-per-task=4
#SBATCH --time=00:30:00
#SBATCH --requeue
#SBATCH --open-mode=append
set -euo pipefail

tamo_match="${TAMO_MATCH:-/usr/bin/tamo_match}"
agent0="${AGENT0:-/usr/lib/tamo_agent/homing/tamo_agent}" # the agent under test
name0="${NAME0:-homing}"
agent1="${AGENT1:-/usr/lib/tamo_agent/chase/tamo_agent}" # its opponent
name1="${NAME1:-chase}"
first_seed="${FIRST_SEED:-1}"
shard_seeds="${SHARD_SEEDS:-20}" # seeds a task plays, each twice with the seats swapped
runs="${RUNS:-runs}"             # the shared folder the results files go into
read -ra options <<<"${MATCH_OPTIONS:-}" # what every shard passes alike: --ticks, --turn-ms...

seed=$((first_seed + SLURM_ARRAY_TASK_ID * shard_seeds))
mkdir -p "$runs"
# The replays of faulted games go to node-local scratch, off the shared folder.
"$tamo_match" --agent0 "$agent0" --name0 "$name0" --agent1 "$agent1" --name1 "$name1" \
  --seed "$seed" --games $((2 * shard_seeds)) --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --out "${TMPDIR:-/tmp}/tamo-series-$SLURM_ARRAY_JOB_ID-$seed" --results "$runs/shard-$seed.jsonl" \
  "${options[@]}" >/dev/null

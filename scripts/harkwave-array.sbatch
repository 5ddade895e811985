#!/bin/sh
# One shard of a folder or list of recordings per Slurm array task:
#
#   sbatch --array=0-99 scripts/harkwave-array.sbatch OUT LIST [OPTION ...]
#
# OUT is the output folder on a file system every node sees; LIST names the
# inputs, one path a line (`find /archive -name '*.mp3' > LIST`). Task K of
# the N in the array analyses inputs K, K+N, K+2N, ... of the list, so any
# range of consecutive ids (0-99, 1-100, 5-8%2: not a step such as 0-99:2)
# takes every input exactly once. Each task writes OUT/logs/task-K.jsonl,
# one status line per input; `cat OUT/logs/*.jsonl` joins them. The OPTIONs
# go to `harkwave analyze`: add --skip-existing to a re-submission so that
# what is done is passed over and what a cancelled or timed-out task cut
# short is analysed again.
#
# Environment: HARKWAVE (the program, default harkwave on the PATH),
# HARKWAVE_OUTPUTS (the --outputs kinds, default result,json).
#SBATCH --job-name=harkwave
#SBATCH --cpus-per-task=1
#SBATCH --output=harkwave-%A_%a.out
set -eu
if [ $# -lt 2 ]; then
    echo "usage: sbatch --array=0-N $0 OUT LIST [OPTION ...]" >&2
    exit 2
fi
out=$1
list=$2
shift 2
task=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN))
mkdir -p "$out/logs"
# SIGTERM (scancel, the time limit) reaches harkwave itself.
exec "${HARKWAVE:-harkwave}" analyze --files-from "$list" --shard "$task/$SLURM_ARRAY_TASK_COUNT" \
    --output-dir "$out" --outputs "${HARKWAVE_OUTPUTS:-result,json}" --log "$out/logs/task-$task.jsonl" \
    --threads "${SLURM_CPUS_PER_TASK:-1}" --quiet "$@"

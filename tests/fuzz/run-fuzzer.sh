#!/bin/sh
# Runs one libFuzzer target for a bounded time: run-fuzzer.sh <fuzzer> <seed corpus> <work folder>
# <seconds> <stack KiB>. New inputs go to <work folder>/corpus, a crashing input to
# <work folder>/artifacts; the seed corpus is only read.
set -eu
fuzzer=$1 seeds=$2 work=$3 seconds=$4 stack=$5

mkdir -p "$work/corpus" "$work/artifacts"
ulimit -s "$stack"

exec "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
     -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"

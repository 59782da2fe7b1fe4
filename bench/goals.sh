#!/bin/sh
# Builds the release benchmarks and runs the goals side by side with SQLite
# and the floor loops (bench/README.md). Arguments go to bench_goals, for
# example --models 100000 --repeat 5.
set -e
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target bench_goals
exec build/bench/bench_goals "$@"

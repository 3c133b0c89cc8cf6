#!/usr/bin/env bash
# Instructions the signal display's rows cost a reply, counted by callgrind (the machine's load does not
# change them): the refresh of the rows, then the redraws that follow in the window system's events.
#   bench/row_refresh.sh [replies]   (default 400; OVEX_BUILD picks the build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
replies=${1:-400}
bench=${OVEX_BUILD:-build}/bench/signals/row_refresh_bench
[ -x "$bench" ] || { echo "row_refresh.sh: build $bench first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for what in take_reply run_redraws; do
    valgrind --tool=callgrind --callgrind-out-file="$work/$what.out" --toggle-collect="*${what}*" \
        "$bench" "$replies" >"$work/$what.txt" 2>"$work/$what.err"
    total=$(awk '/Collected :/ { print $NF }' "$work/$what.err")
    printf '%-12s %12s instructions in %d replies: %8.0f a reply\n' "$what" "$total" "$replies" \
        "$(echo "$total / $replies" | bc -l)"
done
# What the rows did meanwhile (the times the bench prints under valgrind say nothing).
grep "a reply:" "$work/take_reply.txt"

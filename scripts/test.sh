#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite plainly, the programs on a real
# kernel serial driver in a QEMU guest (scripts/test_qemu.sh), the suite under ASan+UBSan, the serial and
# link tests under TSan, the Windows build's tests under Wine (scripts/test_windows.sh), then each fuzz target
# for a bounded time (OVEX_FUZZ_SECONDS, 60 by default). Exits non-zero when anything fails.
#   --quick   the plain suite only
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

quick=0
[ "${1:-}" = "--quick" ] && quick=1

ovex_ensure_packages
[ "$quick" -eq 1 ] || ovex_ensure_packages --no-install-recommends "${ovex_qemu_packages[@]}" ||
    echo "(without them the real serial driver leg is left out)"

echo "== format check"
scripts/format.sh --check

echo "== plain build and tests"
ovex_build build
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300

if [ "$quick" -eq 0 ]; then
    # ovex-flash and the windows on a real kernel serial driver, the adapter pulled out and put back.
    scripts/test_qemu.sh build

    echo "== ASan + UBSan build and tests"
    ovex_build build-asan -DOVEX_SANITIZE=address -DOVEX_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 600

    echo "== TSan build, serial and link tests"
    ovex_build build-tsan -DOVEX_SANITIZE=thread -DOVEX_BUILD_BENCH=OFF -DOVEX_BUILD_UI=OFF
    # Older TSan runtimes cannot map their shadow under a fully randomised address space.
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        setarch "$(uname -m)" -R ctest --test-dir build-tsan -L "serial|link" --output-on-failure --timeout 600

    # The Windows build: the core, serial and link tests under Wine, COM7 against the simulator.
    scripts/test_windows.sh build

    echo "== fuzzing, ${OVEX_FUZZ_SECONDS:-60} s per target"
    CC=clang-14 CXX=clang++-14 ovex_build build-fuzz -DOVEX_FUZZ=ON -DOVEX_BUILD_TESTS=OFF -DOVEX_BUILD_BENCH=OFF
    for target in build-fuzz/fuzz/*_fuzz; do
        name=$(basename "$target")
        corpus=build-fuzz/corpus/$name
        mkdir -p "$corpus"
        dict=()
        [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
        seeds=()
        [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
        echo "-- $name"
        log=build-fuzz/$name.log
        if ! "$target" -max_total_time="${OVEX_FUZZ_SECONDS:-60}" -print_final_stats=1 \
            -artifact_prefix=build-fuzz/ "${dict[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
            tail -n 40 "$log"
            echo "$name found a fault; the input is in build-fuzz/"
            exit 1
        fi
        tail -n 12 "$log"
    done
fi
echo "== all tests passed"

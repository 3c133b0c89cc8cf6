#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite plainly and under ASan+UBSan, and
# the serial tests under TSan. Exits non-zero when anything fails.
#   --quick   the plain suite only
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

quick=0
[ "${1:-}" = "--quick" ] && quick=1

ovex_ensure_packages

echo "== format check"
scripts/format.sh --check

echo "== plain build and tests"
ovex_build build
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300

if [ "$quick" -eq 0 ]; then
    echo "== ASan + UBSan build and tests"
    ovex_build build-asan -DOVEX_SANITIZE=address -DOVEX_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 600

    echo "== TSan build and serial tests"
    ovex_build build-tsan -DOVEX_SANITIZE=thread -DOVEX_BUILD_BENCH=OFF
    # Older TSan runtimes cannot map their shadow under a fully randomised address space.
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        setarch "$(uname -m)" -R ctest --test-dir build-tsan -L serial --output-on-failure --timeout 600
fi
echo "== all tests passed"

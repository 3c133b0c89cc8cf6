# Debian packages that building, testing and running need; sourced by the scripts.
ovex_packages=(
    g++ cmake ninja-build pkg-config ccache
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libsimpleini-dev
    srecord binutils
    clang-format
    clang-14 libclang-rt-14-dev
    qt6-base-dev libqcustomplot-dev qt6-qpa-plugins libgl-dev xvfb xauth openbox
    fonts-wine fonts-liberation
    poppler-utils
)

# The guest with a real USB-serial driver, for scripts/test_qemu.sh: the emulator, Debian's kernel and its
# modules, the guest's shell and the tools that pack it.
ovex_qemu_packages=(qemu-system-x86 linux-image-amd64 busybox-static cpio kmod srecord binutils)

# The Windows cross build, Wine and the installer builder (NSIS), for scripts/test_windows.sh.
ovex_windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine fonts-liberation unzip xvfb xauth nsis)

# ovex_ensure_packages [--no-install-recommends] [packages...]: installs the missing packages (by default the
# list above) when root; otherwise prints the one command to run and fails.
ovex_ensure_packages() {
    local options=() missing=() package
    if [ "${1:-}" = "--no-install-recommends" ]; then
        options+=("$1")
        shift
    fi
    local wanted=("$@")
    [ ${#wanted[@]} -eq 0 ] && wanted=("${ovex_packages[@]}")
    for package in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y ${options[*]} ${missing[*]}" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" "${missing[@]}"
}

# ovex_jobs: how many jobs to run at once: the processors this shell may run on (taskset; nproc counts
# them), no more than a cgroup's CPU quota allows, or OVEX_JOBS when that is set.
ovex_jobs() {
    if [ -n "${OVEX_JOBS:-}" ]; then
        echo "$OVEX_JOBS"
        return
    fi
    local jobs quota= period= allowed
    jobs=$(nproc)
    if [ -r /sys/fs/cgroup/cpu.max ]; then
        read -r quota period </sys/fs/cgroup/cpu.max || true
    elif [ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us ] && [ -r /sys/fs/cgroup/cpu/cpu.cfs_period_us ]; then
        read -r quota </sys/fs/cgroup/cpu/cpu.cfs_quota_us || true
        read -r period </sys/fs/cgroup/cpu/cpu.cfs_period_us || true
    fi
    if [[ $quota =~ ^[0-9]+$ && $period =~ ^[0-9]+$ && $period -gt 0 ]]; then
        allowed=$(((quota + period - 1) / period))
        if [ "$allowed" -lt "$jobs" ]; then jobs=$allowed; fi
    fi
    if [ "$jobs" -lt 1 ]; then jobs=1; fi
    echo "$jobs"
}

# ovex_build <build folder> [extra cmake arguments...]
ovex_build() {
    local folder=$1
    shift
    cmake -S . -B "$folder" -G Ninja -DOVEX_WERROR=ON "$@" >/dev/null
    cmake --build "$folder" --parallel "$(ovex_jobs)"
}

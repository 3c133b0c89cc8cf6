#!/usr/bin/env bash
# Qt 6 for Windows, cross-built with mingw-w64 from Debian's own qt6-base source package, the same 6.4.2 as the
# Linux build, into a cache folder, with QCustomPlot (Debian's qcustomplot source) for the trend window. Only
# what the program and its tests need is built: Core, Gui, Widgets, PrintSupport (QCustomPlot needs it), Test,
# the windows and offscreen platform plugins, as shared libraries; QCustomPlot as a static library.
# Does nothing when a complete build of this recipe is already there; an older cache is completed or rebuilt.
#   scripts/build_qt_windows.sh            (prints the folder it installed into)
# Environment: OVEX_QT_WINDOWS_DIR, the install folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/ovex/qt6-windows-6.4.2)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

qt_version=6.4.2
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ovex
prefix=${OVEX_QT_WINDOWS_DIR:-$cache/qt6-windows-$qt_version}
work=$cache/qt6-windows-$qt_version-work
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
started=$SECONDS

# The recipe's mark: a cache made by an older recipe (without print support or QCustomPlot) is built again.
recipe="qtbase+printsupport+qcustomplot-1"
if [ -f "$prefix/.ovex-complete" ] && grep -qx "recipe $recipe" "$prefix/.ovex-complete"; then
    echo "Qt $qt_version for Windows is already built in $prefix"
    exit 0
fi

ovex_ensure_packages --no-install-recommends "${ovex_windows_packages[@]}" dpkg-dev qt6-base-dev \
    qt6-base-dev-tools ninja-build cmake
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
case $host_version in
    "$qt_version"*) ;;
    *) echo "The host's Qt is $host_version; the Windows build must match it ($qt_version)" >&2; exit 1 ;;
esac

# A private apt set-up with one deb-src entry copied from the machine's own Debian entry; the system's apt
# configuration is never touched.
apt_dir=$work/apt
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/archives/partial"
system_sources=$(ls /etc/apt/sources.list.d/*.sources 2>/dev/null | xargs -r grep -l '^URIs:.*debian' | head -n 1 || true)
[ -n "$system_sources" ] || { echo "No Debian entry found in /etc/apt/sources.list.d/" >&2; exit 1; }
# The first stanza: its URI, its first suite and its key.
awk -v RS= 'NR == 1' "$system_sources" | awk '
    /^URIs:/      { uri = $2 }
    /^Suites:/    { suite = $2 }
    /^Signed-By:/ { key = $2 }
    END {
        if (uri == "" || suite == "") exit 1
        print "Types: deb-src"; print "URIs: " uri; print "Suites: " suite; print "Components: main"
        if (key != "") print "Signed-By: " key
    }' >"$apt_dir/sources/debian-src.sources"
apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")

fetch_source() { # fetch_source <source package> <version prefix>: unpacks it (Debian's patches applied) into $work/src/<package>
    local package=$1 version=$2 unpacked
    [ -d "$work/src/$package" ] && return 0
    mkdir -p "$work/fetch"
    (cd "$work/fetch" && apt-get "${apt_options[@]}" source -qq "$package" >"$work/fetch-$package.log" 2>&1) || true
    unpacked=$(find "$work/fetch" -mindepth 1 -maxdepth 1 -type d -name "$package-$version*" | head -n 1)
    [ -n "$unpacked" ] || { echo "apt-get source $package failed: $(grep -m1 '^E:' "$work/fetch-$package.log")" >&2; return 1; }
    mkdir -p "$work/src"
    mv "$unpacked" "$work/src/$package"
}

echo "== fetching the qt6-base and qcustomplot sources"
apt-get "${apt_options[@]}" update -qq
fetch_source qt6-base "$qt_version" || exit 1
fetch_source qcustomplot 2 || exit 1
echo "-- sources ready after $((SECONDS - started)) s"

# Gui builds its DirectWrite font database only with direct2d, which is off; the windows plugin would still
# ask for it (it is opt-in there: GDI fonts are the default), so the plugin's two uses follow direct2d too.
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$work/src/qt6-base/src/plugins/platforms/windows/qwindowsintegration.cpp"
# The Windows print engine likewise: its DirectWrite font engine exists only with direct2d.
sed -i 's/^#if QT_CONFIG(directwrite)$/#if QT_CONFIG(directwrite) \&\& QT_CONFIG(direct2d)/' \
    "$work/src/qt6-base/src/printsupport/platform/windows/qprintengine_win.cpp"

if [ -f "$prefix/bin/Qt6PrintSupport.dll" ]; then
    echo "-- qtbase with print support is already installed in $prefix"
else
    echo "== configuring qtbase"
    # Off: every module the program does not use; opengl and dynamicgl (the windows plugin needs both off to build
    # without GL); accessibility (its Windows back end needs the iaccessible2 sources the +dfsg tarball removed);
    # tabletevent (wintab, also removed); vulkan; the direct2d plugin. Third-party libraries come from the source
    # tree, as mingw has none of them.
    cmake -S "$work/src/qt6-base" -B "$work/qtbase-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF \
        -DFEATURE_printsupport=ON -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_accessibility=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_png=OFF -DFEATURE_icu=OFF \
        >"$work/qtbase-configure.log" 2>&1 || { tail -n 40 "$work/qtbase-configure.log"; exit 1; }

    echo "== building qtbase (about 30 minutes on 2 cores)"
    cmake --build "$work/qtbase-build" --parallel "$(nproc)" >"$work/qtbase-build.log" 2>&1 ||
        { tail -n 40 "$work/qtbase-build.log"; exit 1; }
    cmake --install "$work/qtbase-build" >/dev/null
    echo "-- qtbase installed after $((SECONDS - started)) s"

fi

echo "== building QCustomPlot"
# Debian's source builds with qmake; a small CMake project of ours builds the one source file the same way,
# statically, and installs the package QCustomPlotQt6 that the Linux build also finds.
"$prefix/bin/qt-cmake" -S cmake/qcustomplot_windows -B "$work/qcustomplot-build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DQCUSTOMPLOT_SOURCE_DIR="$work/src/qcustomplot" \
    >"$work/qcustomplot-configure.log" 2>&1 || { tail -n 40 "$work/qcustomplot-configure.log"; exit 1; }
cmake --build "$work/qcustomplot-build" --parallel "$(nproc)" >"$work/qcustomplot-build.log" 2>&1 ||
    { tail -n 40 "$work/qcustomplot-build.log"; exit 1; }
cmake --install "$work/qcustomplot-build" >/dev/null

{ date -u +%FT%TZ; echo "recipe $recipe"; } >"$prefix/.ovex-complete"
echo "Qt $qt_version for Windows built in $prefix in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"

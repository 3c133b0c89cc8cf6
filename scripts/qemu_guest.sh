#!/usr/bin/env bash
# Builds the small Linux guest in which the programs meet a real kernel serial driver: Debian's own kernel,
# a busybox initramfs with the kernel modules of the USB host controller, the FTDI driver and the virtio
# console, and the programs (ovex-flash, ovex-terminal, the guest's window tests) with every library `ldd`
# names and the Qt plugins and fonts they need offscreen.
#   scripts/qemu_guest.sh [build folder, default build]
# Writes <build>/qemu/guest.cpio.gz and <build>/qemu/kernel (a link to the kernel image). Prints one line
# and exits 2 when this machine has nothing to build a guest from.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
out=$build/qemu
root=$out/root

cannot() {
    echo "no guest: $*"
    exit 2
}

# The newest kernel whose modules are installed beside it.
kernel= version=
for image in $(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V -r); do
    candidate=${image#/boot/vmlinuz-}
    if [ -d "/lib/modules/$candidate/kernel" ]; then
        kernel=$image
        version=$candidate
        break
    fi
done
[ -n "$kernel" ] || cannot "no kernel in /boot with its modules in /lib/modules (package linux-image-amd64)"
[ -r "$kernel" ] || cannot "$kernel cannot be read (run as root)"
command -v busybox >/dev/null && busybox_path=$(command -v busybox) || busybox_path=/bin/busybox
# The static one: the guest has no libraries of its own.
[ -x "$busybox_path" ] && ! ldd "$busybox_path" >/dev/null 2>&1 || cannot "no static busybox (package busybox-static)"

programs=(
    "$build/tools/ovex_flash/ovex-flash"
    "$build/app/ovex-terminal"
    "$build/tests/qemu/guest_window_tests"
)
for program in "${programs[@]}"; do
    [ -x "$program" ] || cannot "$program is not built"
done

rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,root,etc,modules,ovex}
cp "$busybox_path" "$root/bin/busybox"

# The modules in the order the kernel's own tools load them, each once.
modules=$(for module in xhci_pci ftdi_sio virtio_pci virtio_console; do
    modprobe -S "$version" --show-depends "$module"
done | awk '$1 == "insmod" && !seen[$2]++ { print $2 }')
[ -n "$modules" ] || cannot "modprobe names no modules for kernel $version"
: >"$root/modules/order"
for module in $modules; do
    name=$(basename "$module")
    # busybox insmod takes plain modules only.
    case $name in
    *.ko.xz) xz -dc "$module" >"$root/modules/${name%.xz}"; name=${name%.xz} ;;
    *.ko.zst) zstd -qdc "$module" >"$root/modules/${name%.zst}"; name=${name%.zst} ;;
    *.ko.gz) gzip -dc "$module" >"$root/modules/${name%.gz}"; name=${name%.gz} ;;
    *) cp "$module" "$root/modules/$name" ;;
    esac
    echo "$name" >>"$root/modules/order"
done

# copy_with_path FILE: the file at the same path inside the guest, a link followed.
copy_with_path() {
    mkdir -p "$root$(dirname "$1")"
    cp -L "$1" "$root$1"
}

# Qt's plugins lie beside its libraries.
qt_core=$(ldd "$build/app/ovex-terminal" | awk '/libQt6Core/ { print $3 }')
plugins=("$(readlink -f "$(dirname "$qt_core")")/qt6/plugins/platforms/libqoffscreen.so")
[ -e "${plugins[0]}" ] || cannot "no Qt offscreen platform plugin beside $qt_core (package qt6-base-dev)"

# Without their debugging sections: the initramfs is unpacked into the guest's memory.
for program in "${programs[@]}"; do
    strip -o "$root/ovex/$(basename "$program")" "$program"
done
for file in "${programs[@]}" "${plugins[@]}"; do
    ldd "$file" | grep -o '/[^ ]*' | while read -r library; do
        [ -e "$root$library" ] || copy_with_path "$library"
    done
done
for plugin in "${plugins[@]}"; do
    copy_with_path "$plugin"
done

# Fonts for the windows: the faces they ask for, Liberation and DejaVu for the rest, and fontconfig's setup.
for font in /usr/share/wine/fonts/{tahoma,tahomabd,ms_sans_serif,system}.ttf \
    /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf \
    /usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf \
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
    [ -e "$font" ] && copy_with_path "$font"
done
[ -d /etc/fonts ] && cp -rL /etc/fonts "$root/etc/"
[ -d /usr/lib/locale/C.utf8 ] && mkdir -p "$root/usr/lib/locale" && cp -r /usr/lib/locale/C.utf8 "$root/usr/lib/locale/"

# A firmware for the transfers, in the guest and beside it for the same commands on a pseudo-terminal.
mkdir -p "$out/fixtures" "$root/fixtures"
head -c 32768 /dev/urandom >"$out/fixtures/fw.bin"
srec_cat "$out/fixtures/fw.bin" -binary -offset 0xA000 -o "$out/fixtures/fw.hex" -intel
cp "$out/fixtures/fw.hex" "$root/fixtures/"

cp scripts/lib/guest_init.sh "$root/init"
chmod +x "$root/init"

(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1 >../guest.cpio.gz)
ln -sf "$kernel" "$out/kernel"
echo "guest: kernel $version, $(du -h "$out/guest.cpio.gz" | cut -f1) initramfs ($out/guest.cpio.gz)"

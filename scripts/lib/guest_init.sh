#!/bin/busybox sh
# The guest's first process (built into the initramfs by scripts/qemu_guest.sh): loads the modules, finds
# the virtio port named "ctl" and serves it for ever, one command a line from the host:
#   <id> <shell command>
# answered with the command's output and then the byte 0x1E, the id, a blank, its exit code and a line end.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
for module in $(cat /modules/order); do
    insmod "/modules/$module" || echo "ovex-guest: $module did not load" >/dev/console
done

export PATH=/ovex:/bin HOME=/root LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p -m 700 /tmp/runtime

# ovex-wait-text FILE TEXT SECONDS: until the file holds the text; prints the guest's uptime then.
cat >/bin/ovex-wait-text <<'EOF'
#!/bin/sh
end=$(( $(cut -d. -f1 /proc/uptime) + $3 ))
until grep -q -- "$2" "$1" 2>/dev/null; do
    [ "$(cut -d. -f1 /proc/uptime)" -lt "$end" ] || { echo "no \"$2\" in $1 within $3 s"; exit 1; }
    usleep 5000
done
cut -d' ' -f1 /proc/uptime
EOF
# ovex-wait-path present|gone PATH SECONDS
cat >/bin/ovex-wait-path <<'EOF'
#!/bin/sh
end=$(( $(cut -d. -f1 /proc/uptime) + $3 ))
while :; do
    if [ -e "$2" ]; then [ "$1" = present ] && break; else [ "$1" = gone ] && break; fi
    [ "$(cut -d. -f1 /proc/uptime)" -lt "$end" ] || { echo "$2 not $1 within $3 s"; exit 1; }
    usleep 5000
done
cut -d' ' -f1 /proc/uptime
EOF
chmod +x /bin/ovex-wait-text /bin/ovex-wait-path

control=
for _ in $(seq 250); do
    for port in /sys/class/virtio-ports/*; do
        [ "$(cat "$port/name" 2>/dev/null)" = ctl ] && control=/dev/${port##*/}
    done
    [ -n "$control" ] && [ -e "$control" ] && break
    usleep 20000
done
echo "ovex-guest: control ${control:-missing}, up $(cut -d' ' -f1 /proc/uptime) s" >/dev/console

# Read returns nothing while the host is not connected: the loop waits for it.
while :; do
    while IFS= read -r line; do
        id=${line%% *}
        sh -c "${line#* }" </dev/null
        printf '\036%s %s\n' "$id" "$?"
    done <>"$control" >&0 2>&0
    usleep 50000
done

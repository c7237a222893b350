# Shared by the real-MIDI scripts: a small guest machine booting Debian's own kernel under qemu, with the host's
# root as its root (read-only, a tmpfs over it), so that it runs the programs built here on the kernel's real ALSA
# sequencer, USB-MIDI driver, USB gadget and dummy sound card.

KITRESTORE_GUEST_PACKAGES=(qemu-system-x86 busybox-static cpio kmod alsa-utils)
# What the guest loads, in this order; their dependencies come first.
KITRESTORE_GUEST_MODULES=(configfs virtio_pci 9pnet_virtio 9p overlay snd-seq snd-seq-midi snd-usb-audio dummy_hcd
    libcomposite usb_f_midi snd-dummy)

# Fetches the kernel that linux-image-amd64 names into FOLDER/kernel, once (never installed on this machine), and
# builds FOLDER/initrd.img: kitrestore_guest_prepare FOLDER
kitrestore_guest_prepare() {
    local folder="$1"
    kitrestore_install_packages "${KITRESTORE_GUEST_PACKAGES[@]}"
    mkdir -p "$folder"
    local package
    package=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-/ { print $2; exit }')
    if [ -z "$package" ]; then
        echo "apt knows no kernel package behind linux-image-amd64." >&2
        return 1
    fi
    if [ ! -f "$folder/kernel/.unpacked-$package" ]; then
        rm -rf "$folder/kernel" && mkdir -p "$folder/kernel"
        (cd "$folder/kernel" && apt-get download "$package" 2>&1 | grep -v "^W: Download is performed unsandboxed" || true)
        dpkg -x "$folder/kernel/${package}_"*.deb "$folder/kernel/root"
        rm -f "$folder/kernel/${package}_"*.deb
        touch "$folder/kernel/.unpacked-$package"
    fi
    KITRESTORE_GUEST_VERSION=$(ls "$folder/kernel/root/lib/modules")
    KITRESTORE_GUEST_KERNEL="$folder/kernel/root/boot/vmlinuz-$KITRESTORE_GUEST_VERSION"
    depmod -b "$folder/kernel/root" "$KITRESTORE_GUEST_VERSION"

    local tree="$folder/initrd" module
    rm -rf "$tree" && mkdir -p "$tree/bin" "$tree/modules" "$tree/proc" "$tree/sys" "$tree/dev" "$tree/host" \
        "$tree/rw" "$tree/newroot"
    cp /bin/busybox "$tree/bin/busybox"
    : >"$tree/modules/order"
    for module in "${KITRESTORE_GUEST_MODULES[@]}"; do
        modprobe -d "$folder/kernel/root" -S "$KITRESTORE_GUEST_VERSION" --show-depends "$module" | awk '{ print $2 }'
    done | awk '!seen[$0]++' | while read -r path; do
        cp "$path" "$tree/modules/"
        basename "$path" >>"$tree/modules/order"
    done
    cp "$KITRESTORE_ROOT/tests/realmidi/initrd_init.sh" "$tree/init"
    chmod +x "$tree/init"
    (cd "$tree" && find . | cpio -o -H newc --quiet | gzip -1) >"$folder/initrd.img"
}

# Boots the guest, which runs SCRIPT (a path on this machine) with RESULTS (a folder it may write) as its only
# writable share, and ends when the script does or after SECONDS: kitrestore_guest_run FOLDER SCRIPT RESULTS SECONDS
kitrestore_guest_run() {
    local folder="$1" script="$2" results="$3" seconds="$4"
    mkdir -p "$results"
    printf '%s\n' "$script" >"$results/.script"
    timeout --kill-after=10 "$seconds" qemu-system-x86_64 -accel tcg -m 3072 -smp 2 -nographic -no-reboot \
        -kernel "$KITRESTORE_GUEST_KERNEL" -initrd "$folder/initrd.img" \
        -append "console=ttyS0 quiet panic=-1" \
        -fsdev local,id=root,path=/,security_model=none,readonly=on,multidevs=remap \
        -device virtio-9p-pci,fsdev=root,mount_tag=hostroot \
        -fsdev local,id=results,path="$results",security_model=none,multidevs=remap \
        -device virtio-9p-pci,fsdev=results,mount_tag=results \
        -nic none </dev/null >"$results/console.log" 2>&1
}

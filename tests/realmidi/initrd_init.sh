#!/bin/busybox sh
# The guest's first process: loads the kernel's modules, puts a tmpfs over the host's root (shared read-only) and
# hands over to the script the host asked for, in that root.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
while read -r module; do
    insmod "/modules/$module" || echo "guest: $module did not load"
done </modules/order

mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 hostroot /host
mount -t tmpfs -o size=1536m tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay -o lowerdir=/host,upperdir=/rw/upper,workdir=/rw/work overlay /newroot
mkdir -p /newroot/run/kitrestore-results
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 results /newroot/run/kitrestore-results
for place in proc sys dev; do
    mount --move "/$place" "/newroot/$place"
done
script=$(cat /newroot/run/kitrestore-results/.script)
exec switch_root /newroot /bin/bash -c "\"$script\" /run/kitrestore-results; echo o >/proc/sysrq-trigger; sleep 10"

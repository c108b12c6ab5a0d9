#!/usr/bin/env python3
"""Runs tmv14ctl and the dialog against a real Linux kernel booted in QEMU.

Builds an initramfs in the work folder (busybox, the kernel modules, udevd, the project's udev
rule, tmv14ctl and the adapter emulator with their libraries), boots the kernel once and
runs the table of scenarios one after the other through the serial console. The emulator makes
the adapter a uhid device or a USB gadget on dummy_hcd, so the program goes through hidraw,
hidapi and udev as on a real machine; i2c-stub stands in for a Linux I2C bus, and an ext4 file
system on device-mapper's flakey target for a disk that loses power. The guest mounts
the host's root file system read-only at /host; the dialog runs in it under Xvfb, driven by
dialog_in_guest.py.

Usage: kernel_lab.py --tmv14ctl PATH --emulator PATH --configurator PATH --rule PATH --work DIR
                     [--only REGEX] [--repeat N] [--shell]
exit 0 passed, 1 failed, 77 skipped (a tool or the kernel image missing)

The kernel is the one scripts/install-deps --kernel-lab unpacks into KERNEL_CACHE, else the
newest in /boot with its modules.
"""

import argparse
import base64
import glob
import lzma
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
BOOT_TIMEOUT = 300.0
KVM_BOOT_TIMEOUT = 60.0
# A row that starts the dialog waits for Qt, which under TCG on a busy machine takes a minute.
STEP_TIMEOUT = 300.0
READY = "@@lab-ready"
KVM_FAILED = "KVM internal error"
END = "@@lab-end"
RC = "@@lab-rc"
# The guest's terminal reads a line of at most this many bytes, its newline included.
CONSOLE_LINE = 4096
MODULES = ["uhid", "usbhid", "hid-generic", "dummy_hcd", "libcomposite", "usb_f_hid", "i2c-dev",
           "i2c-stub", "virtio_pci", "9pnet_virtio", "9p", "loop", "dm-flakey", "ext4"]
UDEV_RULES = ["50-udev-default.rules", "60-i2c-tools.rules", "70-uaccess.rules", "71-seat.rules",
              "73-seat-late.rules"]
I2C_TOOLS = ["i2cget", "i2cset", "i2cdetect", "i2ctransfer"]
# What the lab runs on the host, by the package that brings it.
HOST_TOOLS = {"qemu-system-x86_64": "qemu-system-x86", "busybox": "busybox-static",
              "udevadm": "udev", "modprobe": "kmod", "depmod": "kmod", "cpio": "cpio",
              "script": "bsdutils", "dmsetup": "dmsetup", "mkfs.ext4": "e2fsprogs",
              **{tool: "i2c-tools" for tool in I2C_TOOLS}}
# A normal user's PATH lacks the sbin folders, where Debian puts kmod's and i2c-tools' commands.
TOOL_PATH = os.pathsep.join([os.environ.get("PATH", os.defpath), "/usr/sbin", "/sbin"])
KERNEL_CACHE = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                            "tmv14-kernel-lab")

INIT = r"""#!/bin/sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/pts && mount -t devpts devpts /dev/pts
mount -t tmpfs run /run
mount -t tmpfs tmp /tmp
echo 1 > /proc/sys/kernel/printk
for module in uhid usbhid hid-generic i2c-dev libcomposite usb_f_hid dummy_hcd virtio_pci \
        9pnet_virtio 9p; do
    modprobe $module
done
# The host's root file system, read-only, with the guest's devices, kernel files and scratch
# space: a program that needs more than the initramfs holds (Qt, X, fonts) runs in it by chroot.
mkdir -p /host
if mount -t 9p -o ro,trans=virtio,version=9p2000.L,cache=loose,msize=262144 host /host; then
    # What the dialog takes from the host's /run and /tmp (a checkout or build tree there),
    # which the guest's own cover next, is kept aside and bound back in over them.
    while IFS= read -r path; do
        if [ -d "/host$path" ]; then mkdir -p "/lab/host$path"
        else mkdir -p "/lab/host${path%/*}" && touch "/lab/host$path"; fi
        mount -o bind "/host$path" "/lab/host$path"
    done < /lab/host-paths
    for folder in dev proc sys run tmp; do
        mount -o rbind /$folder /host/$folder
    done
    while IFS= read -r path; do
        if [ -d "/lab/host$path" ]; then mkdir -p "/host$path"; else touch "/host$path"; fi
        mount -o bind "/lab/host$path" "/host$path"
    done < /lab/host-paths
fi
mount -t configfs configfs /sys/kernel/config
/lib/systemd/systemd-udevd --daemon >/dev/null 2>&1
mkdir -p /tmp/work /home/lab && chown lab:lab /home/lab
export HOME=/root PATH=/usr/bin:/usr/sbin:/bin:/sbin SYSTEMD_PAGER=cat TERM=dumb
if [ -e /lab/shell ]; then
    exec setsid cttyhack sh -l
fi
stty -echo -onlcr
echo "@@lab-ready $(cut -d' ' -f1 /proc/uptime)"
while IFS= read -r line; do
    id=${line%% *}
    printf '%s' "${line#* }" | base64 -d > /tmp/step.sh
    (cd /tmp/work && sh /tmp/step.sh) < /dev/null 2>&1
    printf '\n@@lab-end %s\n' "$id"
done
"""

# /lab/dialog SCENARIO [ARGUMENT]: the configurator under Xvfb in the host's root file system,
# driven through its window by dialog_in_guest.py.
DIALOG = """#!/bin/sh
[ -d /host/usr/lib ] || { echo "the host's root file system is not mounted"; exit 99; }
exec chroot /host /usr/bin/python3 %s %s "$@"
"""
HERE = os.path.dirname(os.path.realpath(__file__))
DIALOG_DRIVER = os.path.join(HERE, "dialog_in_guest.py")
# The guest covers these folders of the host's root with its own.
COVERED = ("/run", "/tmp")
# Made under the host's /tmp for each run: the row that reads it checks the binding above.
PROBE = "tmv14 lab probe"

# Shell helpers of every step.
LIB = r"""
emulators=
count=0
# emulate uhid|gadget [OPTIONS]: starts an adapter emulator and waits for its hidraw node.
emulate() {
    count=$((count + 1))
    log=/tmp/work/emulator-$count.log
    rm -f $log
    adapter_emulator "$@" > $log 2>&1 &
    emulators="$emulators $!"
    until grep -q '^ready ' $log; do
        if grep -q '^State:[[:space:]]*Z' /proc/$!/status; then
            echo "emulator failed:"; cat $log; exit 99
        fi
        usleep 10000
    done
    node=$(sed -n 's/^ready //p' $log | head -n 1)
}
# await PATTERN FILE: until a line of FILE matches.
await() {
    until grep -q "$1" "$2"; do usleep 10000; done
}
# stub [PARAMETERS]: i2c-stub with the gateway at 0x10; $bus is its node.
stub() {
    modprobe i2c-stub chip_addr=0x10 "$@"
    for name in /sys/class/i2c-dev/*/name; do
        grep -q 'SMBus stub' $name && dir=${name%/name} && bus=/dev/${dir##*/}
    done
    until [ -c "$bus" ]; do usleep 10000; done
    udevadm settle
}
# gone PID: removes i2c-stub, which a user of its node holds, once PID lets go of it; after
# 10 s interrupts PID instead and fails.
gone() {
    tries=0
    until rmmod i2c-stub 2>/dev/null; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ]; then
            kill -INT $1
            return 1
        fi
        usleep 100000
    done
}
# ended PID: whether PID has exited.
ended() {
    ! grep -q '^State:[[:space:]]*[^Z]' /proc/$1/status 2>/dev/null
}
# powerdisk: a fresh ext4 file system mounted with the default options at /mnt/disk, on a loop
# device over a file in RAM through device-mapper, whose table powercut swaps.
powerdisk() {
    diskgone
    # ext4 asks for crc32c through /sbin/modprobe, which the guest does not have.
    for module in loop dm-flakey crc32c_generic ext4; do modprobe $module; done
    # Unsynced data stays in the page cache, never written back on a timer before a cut comes.
    echo 360000 > /proc/sys/vm/dirty_expire_centisecs
    echo 360000 > /proc/sys/vm/dirty_writeback_centisecs
    truncate -s 32M /tmp/power.img
    # Initialised now: no background writer touches the disk while it is cut.
    mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 /tmp/power.img || exit 99
    loop=$(losetup -f) && losetup $loop /tmp/power.img || exit 99
    sectors=$(blockdev --getsz $loop)
    dm create power --table "0 $sectors linear $loop 0" || exit 99
    disk=/dev/$(dm info -c --noheadings -o blkdevname power)
    mkdir -p /mnt/disk && mount -t ext4 $disk /mnt/disk || exit 99
}
# dm: dmsetup without waiting for udev, which has no rules for device-mapper in the guest.
dm() {
    dmsetup --noudevsync "$@"
}
# powertable TARGET: the disk's device-mapper target from now on.
powertable() {
    # --nolockfs: the file system is not synced first, as a power cut would not sync it.
    dm suspend --nolockfs power && dm load power --table "0 $sectors $1" && dm resume power ||
        exit 99
}
# powercut [PID...]: the power fails now: every write that has not reached the disk is lost
# from here on; the PIDs are killed, and the disk comes back at /mnt/disk with what it holds.
powercut() {
    powertable "flakey $loop 0 0 1 1 drop_writes"
    for pid; do kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null; done
    umount /mnt/disk || exit 99
    powertable "linear $loop 0"
    # What is read next comes from the disk, not from pages the lost writes left in the cache.
    echo 3 > /proc/sys/vm/drop_caches
    mount -t ext4 $disk /mnt/disk || exit 99
}
# diskgone: the disk of powerdisk is taken down, also one a failed step left.
diskgone() {
    umount /mnt/disk 2>/dev/null
    dm remove power 2>/dev/null
    for node in $(losetup -a | sed -n 's,^\(/dev/loop[0-9]*\):.*/tmp/power.img.*,\1,p'); do
        losetup -d $node
    done
    rm -f /tmp/power.img
}
# The emulators stop; the step waits until their devices have gone.
cleanup() {
    for pid in $emulators; do kill $pid 2>/dev/null; done
    for pid in $emulators; do wait $pid; done
    rmmod i2c-stub 2>/dev/null
    while [ -n "$(ls /sys/class/hidraw)" ]; do usleep 10000; done
    udevadm settle
    diskgone
}
"""

CFG = """[switch_0]
address_type=1
address=6
group=0
dapc_cmd=0
mode=4
scene=0
[switch_1]
address_type=2
address=0
group=5
dapc_cmd=0
mode=1
scene=-1
"""
# The bytes of CFG in registers 8 to 11.
CFG_HEX = "04 0C 03 8A"
HELD = "registers=04+0C+03+8A"
WRITE_CFG = "cat > office.cfg <<'EOF'\n%sEOF\n" % CFG
# A plan of three rooms, the second with its own .cfg, each at its own address on a bus.
PLAN = WRITE_CFG + ("rm -f record.csv; sed 's/^address=6$/address=7/' office.cfg > corridor.cfg\n"
                    "printf 'label,config,address\\nRoom 1,office.cfg,0x10\\n"
                    "Room 2,corridor.cfg,0x11\\nRoom 3,office.cfg,0x12\\n' > plan.csv\n")
F1 = "--f1 on-off-1,device=5 --f2 go-to-scene,scene=3,group=2"
F1_HEX = "03 0A 34 84"
SUMMARY = r"\d+ gateways?: [^\n]*$"
UNPLUGGED = "tmv14ctl: the adapter was unplugged"
CTRL_C_WRITE = ("tmv14ctl --trace write %s > out 2> trace &\npid=$!; await ' 02 C6 ' trace; "
                "kill -INT $pid; wait $pid; rc=$?; cat out; grep -v ' handle ' trace; (exit $rc)"
                % F1)
CTRL_C_WRITTEN = r"written and verified\n[\s\S]*stopped once the write had been sent and checked"

# cutsave old|none end|MICROSECONDS: tmv14ctl saves new.cfg's settings over old.cfg (or where no
# file is) on the power-cut disk, and the power fails once the save has ended or that long after
# it started; fails unless the disk then holds old.cfg, new.cfg or no file whole, and new.cfg when
# the save had ended. Each cut comes well within ext4's 5 s journal commit, so only the program's
# own fsyncs can have put the new file on the disk.
CUT_SAVE = r"""SAVE='tmv14ctl --simulate=registers=04+0C+03+8A read --save'
rm -f new.cfg; $SAVE new.cfg > /dev/null && sed 's/^group=5$/group=9/' new.cfg > old.cfg
! cmp -s old.cfg new.cfg || exit 99
cutsave() {
    rm -f /mnt/disk/office.cfg
    [ $1 = none ] || cp old.cfg /mnt/disk/office.cfg
    sync
    $SAVE /mnt/disk/office.cfg > /dev/null 2>&1 &
    pid=$! rc= when=during
    if [ $2 = end ]; then
        wait $pid; rc=$? when=after
    else
        # ash may have reaped it already: then it has ended too.
        usleep $2; kill -STOP $pid 2>/dev/null
        ! ended $pid || { wait $pid; rc=$? when=after; }
    fi
    powercut $pid
    if cmp -s /mnt/disk/office.cfg new.cfg; then held=new
    elif [ ! -e /mnt/disk/office.cfg ]; then held=none
    elif cmp -s /mnt/disk/office.cfg old.cfg; then held=old
    else held="a broken file of $(wc -c < /mnt/disk/office.cfg) bytes"; fi
    echo "cut $when the save over $1 ($2): $held"
    case "$when/$rc/$held" in after/0/new|during//new|during//$1) ;; *) return 1 ;; esac
}
fails=0
"""
# The saves, over an old file and over none by turns, are cut ever closer to the moment the
# program ends, where it writes the file: a cut that came after the end moves the next one
# earlier, one that came before moves it later, by steps that shrink by a third; the first is
# as long after the start as a save takes, measured first.
CUT_DURING_SAVE = r"""began=$(cut -d' ' -f1 /proc/uptime | tr -d .)
for n in 1 2 3; do $SAVE /mnt/disk/took.cfg > /dev/null; done
delay=$(( ($(cut -d' ' -f1 /proc/uptime | tr -d .) - began) * 10000 / 3 ))
step=$((delay / 3)) during=0 after=0
for old in old none old none old none old none; do
    cutsave $old $((delay + RANDOM % 5000)) || fails=$((fails + 1))
    if [ $when = after ]; then
        after=$((after + 1)) delay=$((delay - step))
    else
        during=$((during + 1)) delay=$((delay + step))
    fi
    step=$((step * 2 / 3))
done
echo "$during cuts during a save, $after after it, $fails failed"; [ $fails = 0 ]"""
CUT_DURING_SAVED = r"^[1-9] cuts during a save, [1-9] after it, 0 failed$"
# The record of commission --plan, cut once 1, 2 and 3 gateways were printed as verified: each
# of them has one whole row ending in verified, and no row is torn. Its stdout lines come only
# once their rows are durable, so a snapshot of them taken before the cut is what must be there.
CUT_RECORD = WRITE_CFG + r"""cat > plan.csv <<'PLAN'
label,config
Room 1,office.cfg
Room 2,office.cfg
Room 3,office.cfg
PLAN
problem() { problems="${problems:+$problems; }$1"; }
fails=0
for k in 1 2 3; do
    rm -f /mnt/disk/record.csv; sync
    tmv14ctl --simulate=bench=ok+ok+ok commission --plan plan.csv --record /mnt/disk/record.csv \
        > out 2> err &
    pid=$!
    # The summary line may end in verified too.
    until [ $(grep -c 'Room .*verified$' out) -ge $k ] || ended $pid; do usleep 10000; done
    kill -STOP $pid 2>/dev/null; cp out printed
    powercut $pid
    problems=
    cat /mnt/disk/record.csv 2>/dev/null | tr -d '\r' > record
    if [ $(grep -c 'Room .*verified$' printed) -lt $k ]; then
        problem "it ended before $k verified: $(cat printed err)"
    else
        # The record starts with a byte-order mark, for spreadsheets.
        head -n 1 record | grep -q '^.\{0,3\}label,time,adapter,address,registers,settings,outcome$' ||
            problem "no header"
        [ -z "$(tail -c 1 record)" ] || problem "the last row has no line end"
        torn=$(awk '{ n = 1; q = 0
            for (i = 1; i <= length($0); i++) {
                c = substr($0, i, 1); if (c == "\"") q = !q; else if (c == "," && !q) n++
            }
            if (n != 7) print }' record)
        [ -z "$torn" ] || problem "rows without 7 fields: $torn"
        for n in 1 2 3; do
            grep -q "Room $n[^0-9].*verified$" printed || continue
            row="^\"\?Room $n\"\?,"
            [ $(grep -c "$row" record) = 1 ] && grep -q "$row.*,verified$" record ||
                problem "Room $n was printed as verified but has not one whole row"
        done
    fi
    echo "cut after $k verified: ${problems:-every verified gateway has its row}"
    [ -z "$problems" ] || fails=$((fails + 1))
done
[ $fails = 0 ]"""

# (name, setup, command, expected output: regex searched in stdout and stderr, exit code).
# The bench rows look at stdout alone: a pulled adapter's hidraw node can still be listed for a
# moment after it has gone, and the program's word on that lands between the lines.
# setup: shell lines run first, e.g. `emulate uhid --setup=...` ($node is then its hidraw node)
# or `stub` ($bus is the i2c-stub node).
A70 = "emulate uhid --setup=product=3a70"
A73 = "emulate uhid --setup=product=3a73"
AC4 = "emulate uhid --setup=product=3ac4"
GADGET = "emulate gadget --setup=product=3a70"
TABLE = [
    ("list, nothing attached", "", "tmv14ctl list", r"^no adapter attached$", 0),
    ("list 0x3A70 over uhid", A70, "tmv14ctl list",
     r"product 0x3A70  vendor 0x[0-9A-F]{4}  /dev/hidraw\d+  report size 8", 0),
    ("list 0x3A73 --json", A73, "tmv14ctl --json list",
     r'"productId": 14963,[\s\S]*"reportSize": 64', 0),
    ("scan 0x3A70", A70 + ",devices=23", "tmv14ctl scan", r"^0x23$", 0),
    ("scan 0x3A73", A73 + ",devices=23", "tmv14ctl scan", r"^0x23$", 0),
    ("scan 0x3AC4 sends no enable report", AC4,
     "tmv14ctl --trace scan 2>trace; cat trace; ! grep -q 'write pipe 1 8/8: 01 ' trace",
     r"^0x10$[\s\S]*write pipe 1 8/8: 03 02 03 ", 0),
    ("scan 0x3A70 sends the enable report", A70,
     "tmv14ctl --trace scan", r"write pipe 1 8/8: 01 01 00 00 00 00 00 00", 0),
    ("read 0x3A70", A70 + "," + HELD, "tmv14ctl read",
     r"^gateway 0x10\nregisters 8-11: 04 0C 03 8A\nFunction 1: GO to scene, scene 0, device 6$", 0),
    ("read 0x3A73 --json", A73 + "," + HELD, "tmv14ctl --json read", r'"hex": "04 0C 03 8A"', 0),
    ("read --save", A70 + "," + HELD, "tmv14ctl read --save ./saved.cfg && cat saved.cfg",
     "^" + re.escape(CFG.rstrip("\n")) + r"\Z", 0),
    ("write forms 0x3A70", A70,
     "tmv14ctl write %s && tmv14ctl read" % F1, r"written and verified\n[\s\S]*" + F1_HEX, 0),
    ("write forms 0x3A73 --trace", A73, "tmv14ctl --trace write %s" % F1,
     r"write pipe 1 64/64: 02 C6 20 08 03 0A 34 84 [\s\S]*written and verified", 0),
    ("write a .cfg then verify 0x3AC4", AC4,
     WRITE_CFG + "tmv14ctl write office.cfg && tmv14ctl verify office.cfg",
     "the gateway holds the file's settings: " + CFG_HEX, 0),
    ("verify finds a difference", A70, WRITE_CFG + "tmv14ctl verify office.cfg",
     r"the gateway differs from the file", 1),
    ("read over a USB gadget", GADGET + "," + HELD, "tmv14ctl read",
     r"registers 8-11: 04 0C 03 8A", 0),
    ("write over a USB gadget", "emulate gadget --setup=product=3a73",
     "tmv14ctl write %s && tmv14ctl read" % F1,
     r"written and verified[\s\S]*registers 8-11: " + F1_HEX, 0),
    ("the rule tags the gadget's hidraw node uaccess", GADGET,
     "udevadm settle; udevadm info $node", r"E: TAGS=[^\n]*:uaccess:", 0),
    ("the rule leaves a node without a USB parent alone", A70,
     "udevadm settle; udevadm info $node | grep -c uaccess", r"^0$", 1),
    ("a user without access is told the node", GADGET,
     "su lab -c '/usr/bin/tmv14ctl scan'; rc=$?; "
     "echo \"node $node\"; (exit $rc)",
     r"Cannot open the USB-to-I2C adapter (/dev/hidraw\d+) \(product 3A70\): [^\n]*Permission "
     r"denied[\s\S]*node \1$", 3),
    ("two adapters", A70 + "\n" + A73, "tmv14ctl scan", r"not exactly one adapter", 4),
    ("an empty bus", A70 + ",devices=none", "tmv14ctl scan", r"no gateway answered", 5),
    ("SimAdapter fault lost-reply", A70 + ",fault=lost-reply", "tmv14ctl read",
     r"could not be read", 6),
    # The kernel took the whole report, so the program learns of it only from the read-back.
    ("SimAdapter fault short-write", A70 + ",fault=short-write", "tmv14ctl write " + F1,
     r"read back other bytes than were written", 1),
    ("SimAdapter fault corrupt-readback", A73 + ",fault=corrupt-readback",
     "tmv14ctl write " + F1, r"read back other bytes", 1),
    ("commission a bench of three", "emulate uhid --setup=bench=ok+no-gateway+ok",
     WRITE_CFG + "tmv14ctl commission office.cfg --count 3 2>/dev/null",
     r"0x10  verified\n.*-     no-gateway\n.*0x10  verified\n3 gateways: 1 no-gateway, 2 verified",
     10),
    # The fixes under way on main; each of these rows fails before them.
    ("late reply during scan 0x3A70", A70 + " --late=6", "tmv14ctl scan", r"^0x10$", 0),
    ("late reply during scan 0x3AC4", AC4 + " --late=5", "tmv14ctl scan", r"^0x10$", 0),
    # The probe just below the gateway: its late reply must not answer the gateway's probe.
    ("late reply just before the gateway", A70 + " --late=16", "tmv14ctl scan", r"^0x10$", 0),
    ("commission --plan on the emulated USB bench", "emulate uhid --setup=bench=ok+ok+ok",
     PLAN + "cut -d, -f1,2 plan.csv > rooms.csv\n"
     "tmv14ctl commission --plan rooms.csv --record record.csv 2>/dev/null; rc=$?\n"
     "tr -d '\\r' < record.csv; (exit $rc)",
     r"Room 1  0x10  verified\n.*Room 2  0x10  verified\n.*Room 3  0x10  verified\n"
     r"3 gateways: 3 verified\n"
     r".*label,time,adapter,address,registers,settings,outcome\n"
     r"Room 1,[^,]*,/dev/hidraw\d+,0x10,04 0C 03 8A,\"[^\"]*\",verified\n"
     r"Room 2,[^,]*,/dev/hidraw\d+,0x10,04 0E 03 8A,\"[^\"]*\",verified\n"
     r"Room 3,[^,]*,/dev/hidraw\d+,0x10,04 0C 03 8A,\"[^\"]*\",verified$", 0),
    ("late reply during commission", "emulate uhid --setup=devices=10+11,bench=ok --late=6",
     WRITE_CFG + "tmv14ctl commission office.cfg --count 1 2>/dev/null",
     r"0x10  verified\n1 gateway: 1 verified", 0),
    ("unplugged during read's scan", A70 + " --unplug-at=5", "tmv14ctl read",
     "^" + UNPLUGGED + "$", 11),
    ("unplugged during the register write", A70 + " --unplug-at=20", "tmv14ctl write " + F1,
     "^" + UNPLUGGED + "$", 11),
    ("unplugged during the register write --json", A70 + " --unplug-at=20",
     "tmv14ctl --json write " + F1,
     r'"error": "the adapter was unplugged"[\s\S]*"outcome": "adapter-lost"', 11),
    ("SimAdapter fault unplug-on-write", A73 + ",fault=unplug-on-write",
     "tmv14ctl write " + F1, "^" + UNPLUGGED + "$", 11),
    ("commission goes on after an unplugged adapter",
     "emulate gadget --setup=bench=unplug-on-write+ok",
     WRITE_CFG + "tmv14ctl commission office.cfg --count 2 2>/dev/null",
     r"0x10  adapter-lost\n.*0x10  verified\n2 gateways: 1 adapter-lost, 1 verified", 10),
    # Ctrl-C while hidraw waits for a reply: the write and its read-back are finished first.
    ("Ctrl-C during a write", A70 + ",devices=02,latency=300", CTRL_C_WRITE, CTRL_C_WRITTEN, 0),
    # The gateway's probe comes right behind the enable report: a slow adapter still answers it
    # within the read time-out.
    ("Ctrl-C during a write at 0x01", A70 + ",devices=01,latency=300", CTRL_C_WRITE,
     CTRL_C_WRITTEN, 0),
    ("list the I2C buses", "stub", "tmv14ctl --bus=$bus list",
     r"product -  vendor -  /dev/i2c-\d+ \(SMBus stub driver\)  report size 8", 0),
    ("read on an SMBus-only bus", "stub\ni2cset -y ${bus#/dev/i2c-} 0x10 0x08 0x04\n"
     "i2cset -y ${bus#/dev/i2c-} 0x10 0x09 0x0c",
     "tmv14ctl --bus=$bus read", r"registers 8-11: 04 0C 00 00", 0),
    ("write on an SMBus-only bus", "stub",
     "tmv14ctl --bus=$bus --address=0x10 --trace write %s; rc=$?; "
     "i2cget -y ${bus#/dev/i2c-} 0x10 0x08; "
     "i2cget -y ${bus#/dev/i2c-} 0x10 0x0b; (exit $rc)" % F1,
     r"smbus write i2c block, command 08: 03 0A 34 84[\s\S]*written and verified\n"
     r"(.* close\n)?0x03\n0x84$", 0),
    ("verify on an SMBus-only bus", "stub",
     WRITE_CFG + "tmv14ctl --bus=$bus -y write office.cfg && tmv14ctl --bus=$bus verify office.cfg",
     "the gateway holds the file's settings: " + CFG_HEX, 0),
    # A second device at 0x08 (a memory module, say) answers first: it keeps its registers.
    ("write at a named address past another device", "stub chip_addr=0x08,0x10",
     "tmv14ctl --bus=$bus --address=0x10 write %s; rc=$?; i2cget -y ${bus#/dev/i2c-} 0x08 0x08; "
     "i2cget -y ${bus#/dev/i2c-} 0x10 0x0b; (exit $rc)" % F1,
     r"written and verified\n0x00\n0x84$", 0),
    ("a named address that is silent", "stub",
     "tmv14ctl --bus=$bus --address=0x20 write %s" % F1,
     r"^tmv14ctl: no gateway answered at 0x20$", 5),
    ("write -y on a bus at the address the scan found", "stub",
     "tmv14ctl --bus=$bus -y write %s && i2cget -y ${bus#/dev/i2c-} 0x10 0x08" % F1,
     r"written and verified\n0x03$", 0),
    ("scan on a bus passes over the reserved addresses", "stub chip_addr=0x03,0x10",
     "tmv14ctl --bus=$bus scan", r"^0x10$", 0),
    # The question comes through a terminal, which may echo the answer and end lines in \r\n.
    ("write on a bus asks on the terminal; y writes", "stub",
     "printf 'y\\n' | script -qec \"tmv14ctl --bus=$bus write %s\" /dev/null; rc=$?; "
     "i2cget -y ${bus#/dev/i2c-} 0x10 0x08; (exit $rc)" % F1,
     r"Write registers 8-11 of the device at 0x10 on /dev/i2c-\d+\? \[y/N\] (y?\r?\n)?"
     r"written and verified\r?\n[\s\S]*^0x03$", 0),
    ("write on a bus asks on the terminal; Enter alone writes nothing", "stub",
     "printf '\\n' | script -qec \"tmv14ctl --bus=$bus write %s\" /dev/null; rc=$?; "
     "i2cget -y ${bus#/dev/i2c-} 0x10 0x08; (exit $rc)" % F1,
     r"\[y/N\] (\r?\n)?tmv14ctl: nothing written: the write was not confirmed\r?\n[\s\S]*^0x00$",
     2),
    ("write on a bus without a terminal is refused", "stub",
     "tmv14ctl --bus=$bus write %s; rc=$?; i2cget -y ${bus#/dev/i2c-} 0x10 0x08; (exit $rc)" % F1,
     r"no terminal to ask; name it with --address=0xNN or agree with -y\n[\s\S]*^0x00$", 2),
    ("commission on a bus without a terminal is refused", "stub",
     WRITE_CFG + "tmv14ctl --bus=$bus commission office.cfg --count 1",
     r"no terminal to ask", 2),
    ("a bus without I2C or the SMBus block transfers", "stub functionality=0x00610000",
     "tmv14ctl --bus=$bus scan", r"/dev/i2c-\d+[^\n]*neither plain I2C", 3),
    ("a bus node removed before the command", "stub\nrmmod i2c-stub",
     "tmv14ctl --bus=$bus scan", r"^tmv14ctl: /dev/i2c-\d+: no such I2C bus node", 3),
    ("a bus node removed during commission --bus", "stub",
     WRITE_CFG + "tmv14ctl --bus=$bus -y commission office.cfg --count 1 > out 2>&1 &\n"
     "pid=$!; await '[0-9]T[0-9]' out; gone $pid; ended=$?; wait $pid; rc=$?; cat out\n"
     "[ $ended = 0 ] || { echo 'interrupted: it held the bus node'; rc=91; }\n"
     "! grep -q 'no such I2C bus node' out || rc=90; (exit $rc)",
     r"0x10  verified\n1 gateway: 1 verified\Z", 0),
    # A fixed bus: the gateway that stays is probed gently at its address alone, never written
    # again, and Ctrl-C ends the wait; the bus is never taken for a pulled adapter.
    ("commission --bus: the gateway that stays is written once", "stub chip_addr=0x08,0x10",
     WRITE_CFG + "tmv14ctl --bus=$bus --address=0x10 --trace commission office.cfg --count 2 "
     "</dev/null > out 2> err &\n"
     "pid=$!; await 'waiting for the next gateway' err\n"
     "until [ $(grep -c ' 10 smbus receive byte' err) -ge 20 ]; do usleep 50000; done\n"
     "kill -INT $pid; wait $pid; rc=$?; cat out; grep '^tmv14ctl:' err\n"
     "echo \"$(grep -c 'smbus write i2c block' err) register write,"
     " $(grep ' smbus ' err | grep -vc ' 10 smbus ') transfers elsewhere\"; (exit $rc)",
     r"0x10  verified\n1 gateway: 1 verified\n"
     r"tmv14ctl: waiting for the next gateway: [^\n]*\n1 register write, 0 transfers elsewhere$",
     0),
    # Three gateways on one bus, each at the address its row names: each holds its row's bytes.
    ("commission --plan on a bus, a gateway per address", "stub chip_addr=0x10,0x11,0x12",
     PLAN + "tmv14ctl --bus=$bus -y commission --plan plan.csv --record record.csv "
     "</dev/null 2> err; rc=$?\n"
     "for a in 0x10 0x11 0x12; do echo \"$a: $(for r in 0x08 0x09 0x0a 0x0b; do "
     "i2cget -y ${bus#/dev/i2c-} $a $r; done | tr '\\n' ' ')\"; done\n"
     "tr -d '\\r' < record.csv; grep -v '^tmv14ctl: next' err; (exit $rc)",
     r"^0x10: 0x04 0x0c 0x03 0x8a \n0x11: 0x04 0x0e 0x03 0x8a \n0x12: 0x04 0x0c 0x03 0x8a \n"
     r".*label,time,adapter,address,registers,settings,outcome\n"
     r"Room 1,[^,]*,/dev/i2c-\d+,0x10,04 0C 03 8A,\"[^\"]*\",verified\n"
     r"Room 2,[^,]*,/dev/i2c-\d+,0x11,04 0E 03 8A,\"[^\"]*\",verified\n"
     r"Room 3,[^,]*,/dev/i2c-\d+,0x12,04 0C 03 8A,\"[^\"]*\",verified\n"
     r"(tmv14ctl: waiting for the next gateway: [^\n]*\n)?"
     r"tmv14ctl: 3/3 rows verified: the plan is finished\Z", 0),
    # The power-cut disk loses what was not synced, as a disk whose power fails.
    ("the power-cut disk keeps what was synced and loses the rest", "powerdisk",
     "echo kept > /mnt/disk/synced; sync; echo lost > /mnt/disk/unsynced; powercut\n"
     "echo \"synced: $(cat /mnt/disk/synced)\"\n"
     "echo \"unsynced: $(cat /mnt/disk/unsynced 2>/dev/null || echo gone)\"",
     r"^synced: kept\nunsynced: (gone)?$", 0),
    # A save the program has ended is on the disk; one that a cut ends is the old file or new.
    ("a .cfg saved right before a power cut is the new one", "powerdisk\n" + CUT_SAVE,
     "for old in old none; do cutsave $old end || fails=$((fails + 1)); done\n"
     "echo \"$fails failed\"; [ $fails = 0 ]",
     r"^cut after the save over old \(end\): new\ncut after the save over none \(end\): new\n"
     r"0 failed$", 0),
    ("a .cfg is the old or the new one after a power cut during its save",
     "powerdisk\n" + CUT_SAVE, CUT_DURING_SAVE, CUT_DURING_SAVED, 0),
    ("the record of commission --plan keeps every verified gateway at a power cut", "powerdisk",
     CUT_RECORD, r"^(cut after \d verified: every verified gateway has its row\n?){3}\Z", 0),
    # The dialog's chroot sees the host's files, also where the guest covers them with its own.
    ("the dialog's chroot sees the host's /tmp", "", 'chroot /host cat "$(cat /lab/host-probe)"',
     r"^%s$" % PROBE, 0),
    # The dialog in a window on the guest's X server, its device watch on the guest's udev.
    ("the dialog connects, reads and writes", A70 + "," + HELD,
     "/lab/dialog connect-read-write && tmv14ctl read",
     r"ok +click Read[\s\S]*ok +click Write[\s\S]*exit code 0\n[\s\S]*"
     r"^Function 1: DIMMING 2-Button-Operation, device 6$", 0),
    ("the dialog warns of a pulled adapter and ends", A70, "/lab/dialog pull ${emulators# }",
     r"ok +pull the adapter[\s\S]*ok +click OK[\s\S]*^the program ended with exit code 1$", 0),
    ("the dialog on an SMBus-only bus names the device and asks", "stub", "/lab/dialog bus $bus",
     r"^ok +click Connect[\s\S]*^ok +click Write[\s\S]*^ok +click Yes", 0),
]



class Failure(Exception):
    pass


def covered_entries(paths):
    """The entries right below a covered folder that hold the real `paths`."""
    entries = set()
    for path in map(os.path.realpath, paths):
        for folder in COVERED:
            if path.startswith(folder + "/"):
                entries.add(os.path.join(folder, path[len(folder) + 1:].split("/")[0]))
    return sorted(entries)


def progress_stream():
    """The file descriptor TMV14_PROGRESS_FD names, as a stream: scripts/test hands its own
    output there, as ctest shows a test's stdout only once the test has ended. None if it is
    not set or not open, or is where stdout goes already."""
    try:
        fd = int(os.environ["TMV14_PROGRESS_FD"])
        if os.path.samestat(os.fstat(fd), os.fstat(sys.stdout.fileno())):
            return None
        # A copy that QEMU and the other children do not inherit.
        return os.fdopen(os.dup(fd), "w", buffering=1)
    except (KeyError, ValueError, OSError):
        return None


PROGRESS = progress_stream()


def say(line, counter=""):
    """A line of the lab's own, on stdout and, its first line only, on the progress stream."""
    global PROGRESS
    print(line, flush=True)
    if PROGRESS:
        try:
            PROGRESS.write("kernel lab%s: %s\n" % (counter, line.split("\n", 1)[0]))
        except OSError:  # whoever read it has gone; the lab goes on
            PROGRESS = None


def tool(name):
    return shutil.which(name, path=TOOL_PATH)


def missing_tools():
    return sorted({package for name, package in HOST_TOOLS.items() if not tool(name)})


def find_kernel():
    """The kernel image, its release and the root its modules lie under."""
    for root in (os.path.join(KERNEL_CACHE, "root"), "/"):
        images = sorted(glob.glob(os.path.join(root, "boot/vmlinuz-*")), key=os.path.getmtime)
        for image in reversed(images):
            release = os.path.basename(image)[len("vmlinuz-"):]
            modules = os.path.join(root, "lib/modules", release)
            if os.access(image, os.R_OK) and os.path.isfile(os.path.join(modules, "modules.dep")):
                return image, release, root
    return None, None, None


def unpack_vmlinux(image, target):
    """The ELF kernel inside a bzImage: TCG boots it through PVH far faster than the bzImage."""
    if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(image):
        return target
    data = open(image, "rb").read()
    start = data.find(b"\xfd7zXZ\x00")
    while start >= 0:
        try:
            elf = lzma.LZMADecompressor().decompress(data[start:])
            if elf.startswith(b"\x7fELF"):
                with open(target + ".part", "wb") as out:
                    out.write(elf)
                os.replace(target + ".part", target)
                return target
        except lzma.LZMAError:
            pass
        start = data.find(b"\xfd7zXZ\x00", start + 1)
    return image  # another compression: boot the bzImage, slower


class Stage:
    """The guest's root file system, merged /usr as on the host."""

    def __init__(self, root):
        shutil.rmtree(root, ignore_errors=True)
        self.root = root
        for folder in ("usr/bin", "usr/sbin", "usr/lib", "usr/lib64", "etc/udev/rules.d", "proc",
                       "sys", "dev", "run", "tmp", "root", "home", "lab"):
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        for link in ("bin", "sbin", "lib", "lib64"):
            os.symlink("usr/" + link, os.path.join(root, link))

    def path(self, guest):
        return os.path.join(self.root, guest.lstrip("/"))

    def copy(self, source, guest=None):
        target = self.path(guest or source)
        if not os.path.exists(target):
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(source, target)

    def copy_with_libraries(self, source, guest):
        self.copy(source, guest)
        listing = subprocess.run(["ldd", source], capture_output=True, text=True).stdout
        for line in listing.splitlines():
            match = re.search(r"(/\S+) \(0x", line)
            if match:
                self.copy(os.path.realpath(match.group(1)), match.group(1))

    def write(self, guest, text, mode=0o644):
        with open(self.path(guest), "w") as out:
            out.write(text)
        os.chmod(self.path(guest), mode)


def build_initramfs(args, release, kernel_root, work, probe):
    stage = Stage(os.path.join(work, "root"))
    stage.copy(tool("busybox"), "/usr/bin/busybox")
    os.symlink("busybox", stage.path("/usr/bin/sh"))
    stage.copy_with_libraries(os.path.realpath(tool("udevadm")), "/usr/bin/udevadm")
    os.makedirs(stage.path("/usr/lib/systemd"), exist_ok=True)
    os.symlink("/usr/bin/udevadm", stage.path("/usr/lib/systemd/systemd-udevd"))
    for rule in UDEV_RULES:
        if os.path.exists("/lib/udev/rules.d/" + rule):
            stage.copy("/lib/udev/rules.d/" + rule, "/usr/lib/udev/rules.d/" + rule)
    stage.copy(args.rule, "/usr/lib/udev/rules.d/" + os.path.basename(args.rule))
    stage.copy_with_libraries(args.tmv14ctl, "/usr/bin/tmv14ctl")
    stage.copy_with_libraries(args.emulator, "/usr/bin/adapter_emulator")
    for name in I2C_TOOLS:
        stage.copy_with_libraries(tool(name), "/usr/sbin/" + name)
    # util-linux script gives a command a terminal to ask its question on.
    stage.copy_with_libraries(tool("script"), "/usr/bin/script")
    # The disk that loses power: busybox has neither device-mapper nor ext4's mkfs.
    stage.copy_with_libraries(tool("dmsetup"), "/usr/sbin/dmsetup")
    stage.copy_with_libraries(os.path.realpath(tool("mkfs.ext4")), "/usr/sbin/mkfs.ext4")
    if os.path.exists("/etc/mke2fs.conf"):
        stage.copy("/etc/mke2fs.conf")

    def copy_module_file(path):
        stage.copy(path, "/" + os.path.relpath(path, kernel_root))

    modules = os.path.join(kernel_root, "lib/modules", release)
    for module in MODULES:
        listing = subprocess.run([tool("modprobe"), "--show-depends", "-d", kernel_root, "-S",
                                  release, module], capture_output=True, text=True,
                                 check=True).stdout
        for line in listing.splitlines():
            if line.startswith("insmod "):
                copy_module_file(line.split()[1])
    for index in ("modules.order", "modules.builtin", "modules.builtin.modinfo"):
        copy_module_file(os.path.join(modules, index))
    subprocess.run([tool("depmod"), "-b", stage.root, release], check=True)

    stage.write("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\nlab:x:1000:1000:lab:/home/lab:/bin/sh\n")
    stage.write("/etc/group", "root:x:0:\ni2c:x:998:\ninput:x:101:\nlab:x:1000:\n")
    stage.write("/init", INIT, 0o755)
    stage.write("/lab/lib.sh", LIB)
    configurator = os.path.realpath(args.configurator)
    stage.write("/lab/dialog", DIALOG % (DIALOG_DRIVER, configurator), 0o755)
    # The driver imports the desktop test's module; the program reads its language modules
    # next to itself.
    needed = [HERE, os.path.join(HERE, "..", "desktop"), configurator,
              os.path.dirname(configurator)] + ([probe] if probe else [])
    stage.write("/lab/host-paths", "".join(entry + "\n" for entry in covered_entries(needed)))
    if probe:
        stage.write("/lab/host-probe", os.path.join(probe, "probe"))
    if args.shell:
        stage.write("/lab/shell", "")
    image = os.path.join(work, "initramfs.cpio")
    files = subprocess.run(["find", "."], cwd=stage.root, capture_output=True, text=True,
                           check=True).stdout
    with open(image, "wb") as out:
        subprocess.run([tool("cpio"), "-o", "-H", "newc", "--quiet"], cwd=stage.root, input=files.encode(),
                       stdout=out, check=True)
    return image


def accelerators():
    """KVM where this machine offers it, then TCG: a nested KVM may fail to run the guest."""
    return (["kvm"] if os.access("/dev/kvm", os.R_OK | os.W_OK) else []) + ["tcg"]


class Guest:
    """QEMU with its serial console on our pipes."""

    def __init__(self, kernel, initramfs, accelerator, interactive=False):
        command = [tool("qemu-system-x86_64"), "-machine", "q35", "-m", "1024", "-smp", "2",
                   "-no-reboot", "-nodefaults", "-no-user-config", "-display", "none",
                   "-serial", "stdio", "-kernel", kernel, "-initrd", initramfs,
                   "-virtfs", "local,path=/,mount_tag=host,security_model=none,readonly=on,"
                   "multidevs=remap",
                   "-append", "console=ttyS0 quiet loglevel=1 panic=-1 rdinit=/init "
                   "i8042.noaux i8042.nokbd i8042.nopnp tsc=reliable no_timer_check"]
        command += ["-accel", accelerator, "-cpu", "host" if accelerator == "kvm" else "max"]
        if interactive:
            os.execvp(command[0], command)
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        self.text = ""
        self.condition = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            chunk = self.process.stdout.read1(4096)
            with self.condition:
                if not chunk:
                    self.text += "\n[QEMU ended]\n"
                    self.condition.notify_all()
                    return
                self.text += chunk.decode("utf-8", "replace").replace("\r", "")
                self.condition.notify_all()

    def wait(self, pattern, start, timeout):
        """The match of `pattern` in the console text after `start`."""
        deadline = time.monotonic() + timeout
        with self.condition:
            while True:
                match = re.compile(pattern, re.M).search(self.text, start)
                if match:
                    return match
                # QEMU stays, paused, after such an error: waiting longer would find nothing.
                if KVM_FAILED in self.text:
                    raise Failure("QEMU stopped the guest:\n%s" % self.text[-3000:])
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    raise Failure("timed out waiting for %r; console tail:\n%s"
                                  % (pattern, self.text[-3000:]))
                self.condition.wait(left)

    def run(self, number, script):
        """Runs `script` in the guest; returns what it printed."""
        start = len(self.text)
        code = base64.b64encode(script.encode()).decode()
        line = "%d %s\n" % (number, code)
        if len(line) > CONSOLE_LINE:
            raise Failure("the step is %d bytes in base64, over the console's line of %d"
                          % (len(line), CONSOLE_LINE))
        self.process.stdin.write(line.encode())
        self.process.stdin.flush()
        end = self.wait(r"^%s %d$" % (END, number), start, STEP_TIMEOUT)
        return self.text[start:end.start()]

    def stop(self):
        self.process.kill()
        self.process.wait()


def step_script(setup, command):
    # LIB from the initramfs: the step goes over the console as one line, which holds 4095 bytes.
    return ". /lab/lib.sh\n%s\n%s\necho \"%s $?\"\ncleanup\n" % (setup, command, RC)


def run_table(guest, only, repeat=1):
    passed = failed = 0
    rows = [row for row in TABLE if not only or re.search(only, row[0])] * repeat
    for number, (name, setup, command, expected, code) in enumerate(rows):
        began = time.monotonic()
        counter = " %d/%d" % (number + 1, len(rows))
        try:
            output = guest.run(number, step_script(setup, command))
            found = re.search(r"^%s (\d+)$" % RC, output, re.M)
            if not found:
                raise Failure("no exit code; the step printed:\n%s" % output[-3000:])
            text = output[:found.start()].strip("\n")
            status = int(found.group(1))
            problems = []
            if status != code:
                problems.append("exit code %d, expected %d" % (status, code))
            if not re.search(expected, text, re.M):
                problems.append("no match for %r" % expected)
            if problems:
                raise Failure("%s; it printed:\n%s" % ("; ".join(problems), text[-3000:]))
            passed += 1
            say("ok    %-55s %5.1f s" % (name, time.monotonic() - began), counter)
        except Failure as failure:
            failed += 1
            say("FAIL  %s (%.1f s): %s" % (name, time.monotonic() - began, failure), counter)
            if guest.process.poll() is not None:
                break
    return passed, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tmv14ctl", required=True)
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--configurator", required=True)
    parser.add_argument("--rule", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", help="run only the rows whose name matches this regex")
    parser.add_argument("--repeat", type=int, default=1,
                        help="run the chosen rows this many times over, in one boot")
    parser.add_argument("--shell", action="store_true",
                        help="boot the lab and give an interactive guest shell instead")
    args = parser.parse_args()

    if missing_tools():
        say("SKIP: the kernel lab needs %s installed (scripts/install-deps --kernel-lab)"
            % ", ".join(missing_tools()))
        return SKIP
    image, release, kernel_root = find_kernel()
    if not image:
        say("SKIP: no readable kernel image with its modules in %s or /boot "
            "(scripts/install-deps --kernel-lab)" % KERNEL_CACHE)
        return SKIP

    began = time.monotonic()
    os.makedirs(args.work, exist_ok=True)
    kernel = unpack_vmlinux(image, os.path.join(args.work, "vmlinux-" + release))
    if args.shell:  # QEMU takes the process over: nothing would remove a probe
        initramfs = build_initramfs(args, release, kernel_root, args.work, None)
        return boot_and_run(args, kernel, initramfs, release, began)
    probe = tempfile.mkdtemp(prefix="tmv14-lab-", dir="/tmp")
    try:
        with open(os.path.join(probe, "probe"), "w") as out:
            out.write(PROBE + "\n")
        initramfs = build_initramfs(args, release, kernel_root, args.work, probe)
        return boot_and_run(args, kernel, initramfs, release, began)
    finally:
        shutil.rmtree(probe, ignore_errors=True)


def boot_and_run(args, kernel, initramfs, release, began):
    say("initramfs built in %.1f s (kernel %s)" % (time.monotonic() - began, release))
    if args.shell:
        print("guest shell: tmv14ctl, adapter_emulator, and /lab/lib.sh for `emulate` and `stub`;"
              " `poweroff -f` ends it")
        Guest(kernel, initramfs, accelerators()[0], interactive=True)

    for accelerator in accelerators():
        booted = time.monotonic()
        guest = Guest(kernel, initramfs, accelerator)
        try:
            # Under KVM a boot takes seconds; one that takes longer will not come.
            guest.wait(r"^%s" % READY, 0, KVM_BOOT_TIMEOUT if accelerator == "kvm" else BOOT_TIMEOUT)
            break
        except Failure as failure:
            guest.stop()
            if accelerator != accelerators()[-1]:
                say("%s could not boot the guest; booting again under TCG" % accelerator.upper())
                continue
            say("FAIL  boot: %s" % failure)
            say("0 passed, 1 failed")
            return 1
    try:
        table = time.monotonic()
        say("booted in %.1f s" % (table - booted))
        passed, failed = run_table(guest, args.only, args.repeat)
        say("table ran in %.1f s; whole run %.1f s" % (time.monotonic() - table,
                                                       time.monotonic() - began))
    finally:
        guest.stop()
    say("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

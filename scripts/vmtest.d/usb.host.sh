# Sourced by scripts/vmtest: the USB scenario's host side (its guest side is usb.guest.sh).
# The host serves the image with `pellixctl emulate serve --usb`, a USB 2.0 high-speed
# mass-storage device over usbredir on a Unix socket of the user's own; QEMU's usb-redir device
# on an xHCI controller hands it to the guest, whose own usb-storage driver takes it. Runs:
#   1. discovery with the USB serial number as unique ID, `list`, `info`, `update --yes` and
#      `reset --yes` over SG_IO, with a second emulated USB disk on the same controller, served
#      on a socket of its own: `update --all` updates both at once through usb-storage; the
#      host checks the image as the pass-through scenario does, and that the second disk is
#      exactly as a clean single update leaves it.
#   2. the disk pulled out during the RootFS write (the update must end with its status, 14,
#      and say so) and plugged back in; the update run again must leave the disk as a clean
#      update does.
#   3. one vendor write of RootFS refused by the disk, which stays plugged in: the update ends
#      with RootFS's status, 14, names the refusal and never says "unplugged"; run again, it
#      leaves the disk as a clean update does.
#   4. the same write refused once with a hardware error, which the kernel retries itself: the
#      update completes and the disk is as a clean update leaves it.
# Each run starts from the scenario's image as it was before the first. Runs 2 to 4 need a
# package whose RootFS takes two writes or more; with another (--package) they are left out, and
# the scenario says so.

usb_serial=PLXUSB0001
usb_second_serial=PLXUSB0002
# The emulated bus of the first run's update, bytes per second.
usb_rate=40000000

# serve_usb DIR IMAGE [SERIAL]: `pellixctl emulate serve --usb` in the background
# (PELLIX_EMULATE_FAULTS as the caller's environment gives it); sets serve_pid and usb_socket
# (the Unix socket it made).
serve_usb() {
    local dir=$1 img=$2 serial=${3:-$usb_serial} tries=0
    usb_socket=""
    "$pellixctl" emulate serve "$img" --usb --serial "$serial" > "$dir/serve.log" 2>&1 &
    serve_pid=$!
    while [ -z "$usb_socket" ] && [ $tries -lt 100 ] && kill -0 "$serve_pid" 2> /dev/null; do
        usb_socket=$(sed -n 's/^Listening on \(\/.*\) (Ctrl-C stops)$/\1/p' "$dir/serve.log")
        [ -n "$usb_socket" ] || { sleep 0.1; tries=$((tries + 1)); }
    done
    [ -n "$usb_socket" ] || { cat "$dir/serve.log" >&2; die "pellixctl emulate serve --usb did not start"; }
}

stop_serve() {
    kill -INT "$serve_pid"
    wait "$serve_pid"
    check "host: emulate serve stops cleanly on SIGINT" $?
    serve_pid=""
}

# usb_guest DIR ENV PACKAGE [SECOND-SOCKET]: boots a guest with the served device on its xHCI
# controller, and a second served device beside it when its socket is given.
usb_guest() {
    local second=()
    [ -n "${4:-}" ] && second=(-chardev "socket,id=ur2,path=$4,reconnect=1"
        -device usb-redir,chardev=ur2,id=redir1,bus=xhci.0)
    boot "$1" "$2" "$3" -- \
        -device qemu-xhci,id=xhci \
        -chardev "socket,id=ur,path=$usb_socket,reconnect=1" \
        -device usb-redir,chardev=ur,id=redir0,bus=xhci.0 "${second[@]}"
}
usb() {
    local dir=$work/usb
    rm -rf "$dir"
    mkdir -p "$dir"
    local img pkg
    scenario_inputs "$dir"
    local before
    before=$(json "$img") || die "$img does not open as a Pellix disk"
    "$pellixctl" --json package inspect "$pkg" > "$dir/package.json" || die "$pkg is not a readable package"
    local original=$dir/original.img
    cp --sparse=always "$img" "$original"
    local data_blocks
    data_blocks=$(echo "$before" | jq '[.layout[] | select(.index >= 4)] | max_by(.firstBlock) | .blockCount')
    write_env() { # FAULT: none, unplug, refuse or retried
        echo "SCENARIO=usb"
        echo "USB_SERIAL=$usb_serial"
        echo "NAME='$(echo "$before" | jq -r .name | sed "s/'/'\\\\''/g")'"
        echo "MAC=$(echo "$before" | jq -r .mac)"
        echo "VERSION=$(echo "$before" | jq -r .version)"
        echo "DATA_BLOCKS=$data_blocks"
        echo "PACKAGE_VERSION=$(jq -r .version "$dir/package.json")"
        echo "FORCE=$force"
        echo "FAULT=$1"
    }

    # A second disk beside it, of the same firmware, with a name and MAC address of its own;
    # the guest updates both at once.
    local second_dir=$dir/second
    mkdir -p "$second_dir"
    local second=$second_dir/disk.img second_clean=$second_dir/clean.img second_mac=02:50:4c:58:00:2b
    "$pellixctl" image create "$second" --size 64M --name Cellar --mac "$second_mac" \
        --version "$(echo "$before" | jq -r .version)" > /dev/null || die "image create failed"
    cp --sparse=always "$second" "$second_clean"
    { write_env none; echo "DRIVES=2"; echo "SECOND_SERIAL=$usb_second_serial"; echo "SECOND_MAC=$second_mac"; } > "$dir/env"
    # Each on a USB 2.0 bus of its own: reads and writes share its rate.
    PELLIX_EMULATE_RATE=$usb_rate serve_usb "$second_dir" "$second" "$usb_second_serial"
    second_pid=$serve_pid
    local second_socket=$usb_socket
    PELLIX_EMULATE_RATE=$usb_rate serve_usb "$dir" "$img"
    say "usb: serving $img and $second as two USB disks at $((usb_rate / 1000000)) MB/s each"
    usb_guest "$dir" "$dir/env" "$pkg" "$second_socket"
    stop_serve
    serve_pid=$second_pid
    second_pid=""
    stop_serve
    check_host "$dir" "$img" "$pkg" "$before"
    local force_arg=""
    [ "$force" = yes ] && force_arg=--force
    "$pellixctl" --image "$second_clean" update --yes $force_arg --package "$pkg" > "$second_dir/clean.log" 2>&1
    check "host: a clean update of the second disk" $?
    cmp -s "$second" "$second_clean"
    check "host: the second disk, updated at the same time, is exactly as a clean update leaves it" $?
    # A figure to watch, not a check: the update's time in the guest against the bus floor,
    # every byte of the three images written and read back at the bus rate.
    local took floor
    took=$(sed -n 's/^VMTEST TIME update //p' "$dir/report.log")
    floor=$(jq --argjson r "$usb_rate" '[.images[] | select(.tag == "LinuxKernel" or .tag == "RootFS" or .tag == "LogOn") | .size]
        | add * 2 / $r' "$dir/package.json")
    if [ -n "$took" ]; then
        say "usb: update through the guest kernel $took s, bus floor $(printf '%.2f' "$floor") s" \
            "(ratio $(awk -v t="$took" -v f="$floor" 'BEGIN { printf "%.2f", t / f }'))"
    fi

    # The faults below hit a vendor write in the middle of RootFS. The vendor writes of
    # LinuxKernel come first: an image goes out in commands of 120 KiB, the last one shorter,
    # and an image that ends inside a block costs one more.
    writes_of() { # TAG: the vendor writes an image takes
        jq --arg t "$1" '[.images[] | select(.tag == $t)] | first // {size: 0} | .size as $s |
            ($s / 122880 | floor) as $full | ($s - $full * 122880) as $rest |
            $full + (if $rest >= 512 then 1 else 0 end) + (if $rest % 512 != 0 then 1 else 0 end)' "$dir/package.json"
    }
    local kernel_writes rootfs_writes fault_at
    kernel_writes=$(writes_of LinuxKernel)
    rootfs_writes=$(writes_of RootFS)
    # A package without RootFS (or with one of a single write) has no write in its middle to
    # fault: those runs would only wait for a fault that never comes. Said, and left out.
    if [ "$rootfs_writes" -lt 2 ]; then
        say "usb: the package writes no RootFS of two writes or more: the unplug and refusal runs are left out"
        return 0
    fi
    fault_at=$((kernel_writes + (rootfs_writes > 6 ? rootfs_writes / 2 : 3)))

    # fault_run NAME FAULT PELLIX_EMULATE_FAULTS: a guest on a fresh copy of the image with the
    # fault plan; then the disk must be exactly as a clean update of that copy leaves it.
    fault_run() {
        local run_dir=$dir/$1
        mkdir -p "$run_dir"
        local run_img=$run_dir/disk.img clean_img=$run_dir/clean.img
        cp --sparse=always "$original" "$run_img"
        cp --sparse=always "$original" "$clean_img"
        write_env "$2" > "$run_dir/env"
        PELLIX_EMULATE_FAULTS=$3 serve_usb "$run_dir" "$run_img"
        usb_guest "$run_dir" "$run_dir/env" "$pkg"
        stop_serve
        "$pellixctl" --image "$clean_img" update --yes $force_arg --package "$pkg" > "$run_dir/clean.log" 2>&1
        check "host: a clean update of the same disk ($1)" $?
        cmp -s "$run_img" "$clean_img"
        check "host: after the $1 run the disk is exactly as a clean update leaves it" $?
    }

    # Pulled out in the middle of RootFS, plugged back in three seconds later.
    say "usb: the disk is pulled out at vendor write $fault_at (RootFS) and plugged back in"
    fault_run unplug unplug "unplug-at=0xda:$fault_at,replug-after-ms=3000"

    # The same write refused by the disk, which stays plugged in: usb-storage asks for the
    # reason with REQUEST SENSE, and the update must name the refusal. The refusal is one the
    # kernel does not retry on its own (ILLEGAL REQUEST, INVALID FIELD IN CDB): usb-storage
    # has the midlayer retry a hardware error, and a write refused once is then written.
    say "usb: the disk refuses vendor write $fault_at (RootFS) and stays plugged in"
    fault_run refuse refuse "fail-opcode=0xda:$fault_at,fail-sense=0x05:0x24"

    # Refused once with a hardware error, as the drive's plan does unless told otherwise: the
    # kernel gets the sense, retries the write itself, and the update goes through.
    say "usb: the disk refuses vendor write $fault_at (RootFS) once with a hardware error"
    fault_run retried retried "fail-opcode=0xda:$fault_at"
}

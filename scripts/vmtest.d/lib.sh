# Sourced by scripts/vmtest: what every scenario needs on the host. The packages, pellixctl and
# the guest's probe built, Debian's kernel, the initramfs, booting a guest and reading its
# report, the host's checks of an image afterwards, and each scenario's inputs.
# Expects root, build, work, guest_timeout, image, package, force and the say/die helpers.

# ---- What the host needs ---------------------------------------------------------------------

"$root/scripts/setup" packages-vmtest.txt || die "cannot install the packages of scripts/packages-vmtest.txt"
# Configured every time: a build folder made before a target was added would not know it.
cmake -S "$root" -B "$build" > /dev/null || die "cmake failed"
cmake --build "$build" --target pellixctl pellix_vmprobe -j2 > "$build/vmtest-build.log" 2>&1 ||
    { tail -30 "$build/vmtest-build.log" >&2; die "building pellixctl failed"; }
pellixctl=$build/tools/pellixctl/pellixctl
probe=$build/tests/emulator/pellix_vmprobe

mkdir -p "$work"

has_command() { "$pellixctl" "$1" --help > /dev/null 2>&1; }

# ---- Kernel ----------------------------------------------------------------------------------

# The newest kernel with its modules under the root folder $1 (/ or an unpacked package).
find_kernel() {
    local dir v found=""
    for dir in $(ls -d "$1"/lib/modules/*/ 2>/dev/null | sort -V); do
        v=$(basename "$dir")
        [ -f "$1/boot/vmlinuz-$v" ] && [ -f "$dir/modules.dep" ] && found=$v
    done
    echo "$found"
}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi; }

# Debian's kernel package unpacked into the work folder rather than installed: installing it
# would build an initramfs for this machine, minutes of work that the guest never uses.
unpack_kernel() {
    local dest=$1 pkg deb
    pkg=$(apt-cache depends linux-image-amd64 2> /dev/null | awk '/Depends: linux-image-/ { print $2; exit }')
    if [ -z "$pkg" ]; then
        as_root apt-get update -q > /dev/null 2>&1 || return 1
        pkg=$(apt-cache depends linux-image-amd64 2> /dev/null | awk '/Depends: linux-image-/ { print $2; exit }')
        [ -n "$pkg" ] || return 1
    fi
    rm -rf "$dest" && mkdir -p "$dest/download" || return 1
    say "unpacking $pkg from the Debian archive"
    (cd "$dest/download" && apt-get download -q "$pkg" > /dev/null 2>&1) || return 1
    deb=$(ls "$dest"/download/*.deb 2> /dev/null | head -n 1)
    [ -n "$deb" ] && dpkg-deb -x "$deb" "$dest/root" || return 1
    rm -rf "$dest/download"
    # The package leaves the module index to its installation scripts.
    local v
    for v in $(ls "$dest/root/lib/modules"); do
        "$(command -v depmod || echo /sbin/depmod)" -b "$dest/root" "$v" || return 1
    done
}

kroot=""
kver=$(find_kernel "")
if [ -z "$kver" ]; then
    kroot=$work/debian-kernel/root
    kver=$(find_kernel "$kroot")
    if [ -z "$kver" ]; then
        unpack_kernel "$work/debian-kernel" || die "cannot fetch Debian's kernel package (linux-image-amd64)"
        kver=$(find_kernel "$kroot")
    fi
fi
[ -n "$kver" ] || die "no Debian kernel with modules found (linux-image-amd64)"

# The uncompressed kernel boots fastest: find the compressed payload inside vmlinuz by its magic
# and keep the first one that unpacks to an ELF file.
extract_vmlinux() {
    local vmlinuz=$1 out=$2 magic tool offset
    for pair in 'fd377a585a00:xz' '1f8b08:gzip' '28b52ffd:zstd'; do
        magic=${pair%%:*}
        tool=${pair##*:}
        command -v "$tool" > /dev/null || continue
        for offset in $(LC_ALL=C grep -obUaP "$(echo "$magic" | sed 's/../\\x&/g')" "$vmlinuz" | cut -d: -f1); do
            tail -c +$((offset + 1)) "$vmlinuz" | "$tool" -dc > "$out.tmp" 2> /dev/null
            if [ "$(head -c 4 "$out.tmp" | od -A n -t x1 | tr -d ' ')" = 7f454c46 ]; then
                mv "$out.tmp" "$out"
                return 0
            fi
        done
    done
    rm -f "$out.tmp"
    return 1
}

kernel=$work/vmlinux-$kver
if [ ! -f "$kernel" ] && ! extract_vmlinux "$kroot/boot/vmlinuz-$kver" "$kernel"; then
    kernel=$kroot/boot/vmlinuz-$kver # slower to start, but it boots
fi

# ---- Initramfs -------------------------------------------------------------------------------

modules_wanted="scsi_mod sd_mod sg virtio_pci virtio_scsi usbcore xhci_pci usb_storage"

# Module paths in load order: each wanted module after its dependencies (modules.dep lists a
# module's dependencies deepest last).
module_order() {
    awk -v want="$modules_wanted" '
        function emit(p) { if (!(p in seen)) { seen[p] = 1; print p } }
        {
            m = $1; sub(":$", "", m); deps[m] = ""
            for (i = 2; i <= NF; i++) deps[m] = deps[m] " " $i
            n = m; sub(".*/", "", n); sub("\\.ko.*$", "", n); gsub("-", "_", n); path[n] = m
        }
        END {
            count = split(want, w, " ")
            for (i = 1; i <= count; i++) {
                if (!(w[i] in path)) { print "missing module " w[i] > "/dev/stderr"; exit 1 }
                m = path[w[i]]
                c = split(deps[m], d, " ")
                for (j = c; j >= 1; j--) emit(d[j])
                emit(m)
            }
        }' "$kroot/lib/modules/$kver/modules.dep"
}

# Copies a program and the shared libraries it loads (as ldd names them) into the tree.
copy_program() {
    local program=$1 stage=$2 lib
    install -D -m 0755 "$program" "$stage/usr/bin/$(basename "$program")"
    strip --strip-unneeded "$stage/usr/bin/$(basename "$program")" 2> /dev/null || true
    for lib in $(ldd "$program" | grep -o '/[^ ]*'); do
        [ -e "$stage$lib" ] || install -D -m 0755 "$(readlink -f "$lib")" "$stage$lib"
    done
}

base_initrd=$work/initramfs-base.cpio.gz
build_base_initramfs() {
    local stage=$work/initramfs-root applet
    rm -rf "$stage"
    mkdir -p "$stage"/{bin,sbin,usr/bin,proc,sys,dev,tmp,vmtest}
    install -m 0755 /bin/busybox "$stage/bin/busybox"
    for applet in $("$stage/bin/busybox" --list); do
        [ "$applet" = busybox ] || ln -s busybox "$stage/bin/$applet"
    done
    copy_program "$pellixctl" "$stage"
    copy_program "$probe" "$stage"
    copy_program "$(command -v jq)" "$stage"
    module_order > "$stage/vmtest/modules.list" || return 1
    : > "$stage/vmtest/modules"
    while read -r module; do
        install -D -m 0644 "$kroot/lib/modules/$kver/$module" "$stage/lib/modules/$kver/$module"
        echo "lib/modules/$kver/$module" >> "$stage/vmtest/modules"
    done < "$stage/vmtest/modules.list"
    install -m 0755 "$root/scripts/vmtest.d/init" "$stage/init"
    # Each scenario's guest side, which init runs by the scenario's name.
    local guest
    for guest in "$root"/scripts/vmtest.d/*.guest.sh; do
        install -D -m 0644 "$guest" "$stage/vmtest/guest/$(basename "$guest" .guest.sh).sh"
    done
    (cd "$stage" && find . | cpio -o -H newc --quiet) | gzip -1 > "$base_initrd"
}
build_base_initramfs || die "cannot build the initramfs"

# ---- Running a guest -------------------------------------------------------------------------

serve_pid=""
second_pid=""
qemu_pid=""
cleanup() {
    [ -n "$qemu_pid" ] && kill "$qemu_pid" 2> /dev/null
    [ -n "$serve_pid" ] && kill -INT "$serve_pid" 2> /dev/null
    [ -n "$second_pid" ] && kill -INT "$second_pid" 2> /dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
pending=0

check() { # NAME CONDITION-EXIT-STATUS [DETAIL]
    if [ "$2" -eq 0 ]; then
        echo "  PASS  $1"
    else
        echo "  FAIL  $1${3:+ ($3)}"
        failures=$((failures + 1))
    fi
}

# boot DIR ENV-FILE [PACKAGE] -- QEMU-DEVICE-ARGS...: boots a guest for one scenario and reads its
# report. The guest's console is DIR/console.log, its report DIR/results.log.
boot() {
    local dir=$1 env=$2 pkg=$3
    shift 4
    local stage=$dir/initramfs-run
    rm -rf "$stage"
    mkdir -p "$stage/vmtest"
    cp "$env" "$stage/vmtest/env"
    [ -n "$pkg" ] && cp "$pkg" "$stage/vmtest/package.cab"
    (cd "$stage" && find . | cpio -o -H newc --quiet) | gzip -1 > "$dir/run.cpio.gz"
    cat "$base_initrd" "$dir/run.cpio.gz" > "$dir/initrd.cpio.gz"
    rm -f "$dir/console.log" "$dir/results.log"
    local t0=$(date +%s)
    timeout "$guest_timeout" qemu-system-x86_64 -accel tcg -m 1024 -smp 1 \
        -nodefaults -no-user-config -display none -no-reboot \
        -kernel "$kernel" -initrd "$dir/initrd.cpio.gz" \
        -append "console=ttyS0 panic=-1 loglevel=4" \
        -serial "file:$dir/console.log" -serial "file:$dir/results.log" \
        "$@" &
    qemu_pid=$!
    wait "$qemu_pid"
    local rc=$?
    qemu_pid=""
    say "guest ran $(($(date +%s) - t0)) s (QEMU exit status $rc)"

    # The serial line ends lines with CR LF.
    tr -d '\r' < "$dir/results.log" > "$dir/report.log"
    grep -a '^VMTEST \(OUT\|RC\|PENDING\)' "$dir/report.log" | sed 's/^VMTEST OUT /    | /; s/^VMTEST /    /'
    local line name verdict
    while read -r _ _ name verdict; do
        [ "$verdict" = PASS ]
        check "guest: $name" $?
    done < <(grep -a '^VMTEST CHECK ' "$dir/report.log")
    pending=$((pending + $(grep -ac '^VMTEST PENDING ' "$dir/report.log")))
    if ! grep -aq '^VMTEST END' "$dir/report.log"; then
        check "guest: finished its scenario" 1 "see $dir/console.log"
        tail -25 "$dir/console.log" | sed 's/^/    console: /'
    fi
    grep -aq '^VMTEST CHECK ' "$dir/report.log"
    check "guest: ran its checks" $?
}

json() { "$pellixctl" --image "$1" --json info; }

# scenario_inputs DIR: the scenario's disk and package in img and pkg. Every scenario starts
# from the image as it was given: a copy of it (DIR/disk.img, left there for inspection) when
# --image was given, otherwise a factory image and a package made for it.
scenario_inputs() {
    local dir=$1
    if [ -n "$image" ]; then
        cp --sparse=always -- "$image" "$dir/disk.img" || die "cannot copy $image into $dir"
        pkg=$package
    else
        make_inputs "$dir"
        pkg=$dir/pellixupdate.cab
    fi
    img=$dir/disk.img
}

# check_host DIR IMAGE PACKAGE BEFORE-JSON: the image as an independent reader sees it after the
# guest's update and reset.
check_host() {
    local dir=$1 img=$2 pkg=$3 before=$4
    if ! has_command update || ! has_command reset; then
        if [ -n "$image" ]; then
            check "host: update and reset of $image" 1 "pellixctl has no update/reset command yet"
        fi
        return
    fi
    # The image as an independent reader sees it: new version, factory settings, the images in
    # their partitions.
    local after
    after=$(json "$img")
    check "host: image opens after update and reset" $?
    echo "$after" | jq -e --arg v "$(jq -r .version "$dir/package.json")" '.version == $v' > /dev/null
    check "host: version is the package's" $?
    echo "$after" | jq -e '.name == "Pellix" and .users == [] and .dhcp == true and
        .address == "192.168.1.100" and .netmask == "255.255.255.0" and
        .gateway == "192.168.1.1" and .wins == "0.0.0.0" and .dns == []' > /dev/null
    check "host: factory settings after reset" $?
    local initial tag role first size version
    initial=$(echo "$before" | jq -r .version | awk -F. '{print $1 * 16 + $2}')
    for pair in LinuxKernel:kernel RootFS:rootfs LogOn:logon ConfLog:conflog; do
        tag=${pair%%:*}
        role=${pair##*:}
        jq -e --arg t "$tag" '.images | any(.tag == $t)' "$dir/package.json" > /dev/null || continue
        version=$(jq --arg t "$tag" '.images[] | select(.tag == $t) | .versionByte' "$dir/package.json" | tail -1)
        if [ "$tag" != ConfLog ] && [ "$force" = no ] && [ "$version" -lt "$initial" ]; then
            echo "  SKIP  host: $tag is older than the disk's firmware and was not written"
            continue
        fi
        rm -f "$dir/$tag.extracted"
        "$pellixctl" package extract "$pkg" "$tag" --output "$dir/$tag.extracted" > /dev/null
        size=$(stat -c %s "$dir/$tag.extracted")
        first=$(echo "$after" | jq --arg r "$role" '.layout[] | select(.role == $r) | .firstBlock')
        dd if="$img" bs=512 skip="$first" count=$(((size + 511) / 512)) status=none |
            cmp -s -n "$size" "$dir/$tag.extracted" -
        check "host: $tag in the $role partition" $?
    done
}

# make_inputs DIR: a factory image and a package in DIR (disk.img, pellixupdate.cab).
make_inputs() {
    local dir=$1
    "$pellixctl" image create "$dir/disk.img" --size 64M --name Attic --mac 02:50:4c:58:00:2a \
        --version 1.0 --user alice:secret1 --user guest:guest:ro > /dev/null || die "image create failed"
    head -c 1500000 /dev/urandom > "$dir/kernel.bin"
    head -c 3000000 /dev/urandom > "$dir/rootfs.bin"
    head -c 400000 /dev/urandom > "$dir/logon.bin"
    head -c 60000 /dev/urandom > "$dir/conflog.bin"
    "$pellixctl" package create "$dir/pellixupdate.cab" --version 1.1 LinuxKernel="$dir/kernel.bin@1.1" \
        RootFS="$dir/rootfs.bin@1.1" LogOn="$dir/logon.bin@1.1" ConfLog="$dir/conflog.bin@1.1" \
        > /dev/null || die "package create failed"
}

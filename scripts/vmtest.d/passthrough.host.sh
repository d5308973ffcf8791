# Sourced by scripts/vmtest: the pass-through scenario's host side (its guest side is
# passthrough.guest.sh). The host serves the scenario's image with `pellixctl emulate serve`
# (iSCSI on loopback); QEMU logs in with the run's CHAP secret (a secret object reading the
# secret file, never the command line) and hands the guest that disk through virtio-scsi as a
# SCSI generic device, so every CDB of the guest's sg node reaches the emulated drive. The
# guest runs discovery through sysfs, `pellixctl list` and `info`, then `update --yes` and
# `reset --yes` over SG_IO; the host checks the image afterwards.

passthrough() {
    local dir=$work/passthrough
    rm -rf "$dir"
    mkdir -p "$dir"
    local img pkg
    scenario_inputs "$dir"
    local before
    before=$(json "$img") || die "$img does not open as a Pellix disk"
    "$pellixctl" --json package inspect "$pkg" > "$dir/package.json" || die "$pkg is not a readable package"
    local data_blocks
    data_blocks=$(echo "$before" | jq '[.layout[] | select(.index >= 4)] | max_by(.firstBlock) | .blockCount')
    {
        echo "SCENARIO=passthrough"
        echo "NAME='$(echo "$before" | jq -r .name | sed "s/'/'\\\\''/g")'"
        echo "MAC=$(echo "$before" | jq -r .mac)"
        echo "VERSION=$(echo "$before" | jq -r .version)"
        echo "DATA_BLOCKS=$data_blocks"
        echo "PACKAGE_VERSION=$(jq -r .version "$dir/package.json")"
        echo "FORCE=$force"
    } > "$dir/env"

    local secret=$dir/chap-secret
    "$pellixctl" emulate serve "$img" --listen 127.0.0.1:0 --secret-file "$secret" > "$dir/serve.log" 2>&1 &
    serve_pid=$!
    local port="" tries=0
    while [ -z "$port" ] && [ $tries -lt 100 ] && kill -0 "$serve_pid" 2> /dev/null; do
        port=$(sed -n 's/^Listening on 127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$dir/serve.log")
        [ -n "$port" ] || { sleep 0.1; tries=$((tries + 1)); }
    done
    [ -n "$port" ] || { cat "$dir/serve.log" >&2; die "pellixctl emulate serve did not start"; }
    say "pass-through: serving $img on 127.0.0.1:$port"
    # What anyone else on the host gets from the port: a refused login and no data.
    if command -v iscsi-inq > /dev/null; then
        ! iscsi-inq "iscsi://127.0.0.1:$port/$iqn/0" > "$dir/anonymous.log" 2>&1
        check "host: a login without the secret is refused" $?
        ! iscsi-inq "iscsi://pellix%0123456789abcdef0123456789abcdef@127.0.0.1:$port/$iqn/0" > "$dir/wrong.log" 2>&1
        check "host: a login with a wrong secret is refused" $?
    fi

    boot "$dir" "$dir/env" "$pkg" -- \
        -object "secret,id=chap0,file=$secret,format=raw" \
        -device virtio-scsi-pci,id=vs \
        -blockdev "driver=iscsi,transport=tcp,portal=127.0.0.1:$port,target=$iqn,lun=0,user=pellix,password-secret=chap0,node-name=i0,cache.direct=on" \
        -device scsi-generic,bus=vs.0,drive=i0

    kill -INT "$serve_pid"
    wait "$serve_pid"
    check "host: emulate serve stops cleanly on SIGINT" $?
    serve_pid=""

    check_host "$dir" "$img" "$pkg" "$before"
}


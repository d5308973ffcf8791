# The USB scenario's guest side, sourced by init (busybox sh) with its helpers (run, check,
# say, find_drive, varno_drives) and the drive's sg node in $sg. $FAULT says which run this is:
# none (update and reset, of DRIVES disks), unplug, refuse or retried.

usb() {
    drives=${DRIVES:-1}
    # A second disk comes up a little after the first.
    tries=0
    while [ "$(varno_drives)" -lt "$drives" ] && [ $tries -lt 60 ]; do
        sleep 0.5
        tries=$((tries + 1))
    done
    run discover pellix_vmprobe discover
    check discover-drives jq -e --argjson n "$drives" '.drives | length == $n' /tmp/discover.out
    check discover-identity jq -e 'all(.drives[]; .vendor == "Varno   " and .product == "Pel lix         ")' /tmp/discover.out
    check discover-usb-serial jq -e --arg s "$USB_SERIAL" 'any(.drives[]; .uniqueID == $s)' /tmp/discover.out
    check discover-capacity jq -e --arg s "$USB_SERIAL" --argjson b "$DATA_BLOCKS" '.drives[] | select(.uniqueID == $s) | .blockCount == $b and .blockSize == 512' /tmp/discover.out
    # What usb-storage allows one command at high speed.
    cat "/sys/class/scsi_generic/$sg/device/block/"*/queue/max_sectors_kb > /tmp/limit.out 2>&1
    show limit /tmp/limit.out
    check usb-storage-limit grep -qx 120 /tmp/limit.out

    run list pellixctl --json list
    check list-rc [ "$rc" -eq 0 ]
    check list-opens jq -e --arg s "$USB_SERIAL" --argjson n "$drives" '(.disks | length == $n) and all(.disks[]; .opened == true) and any(.disks[]; .uniqueID == $s)' /tmp/list.out
    check list-disk jq -e --arg s "$USB_SERIAL" --arg n "$NAME" --arg m "$MAC" --arg v "$VERSION" \
        '.disks[] | select(.uniqueID == $s) | .name == $n and .mac == $m and .version == $v' /tmp/list.out
    run info pellixctl info "$MAC"
    check info-rc [ "$rc" -eq 0 ]
    run sgio-vendor pellix_vmprobe sgio "/dev/$sg" d30000000200 2
    check sgio-vendor-passes jq -e '.succeeded == true' /tmp/sgio-vendor.out

    if [ "$FORCE" = yes ]; then force=--force; else force=; fi
    if [ "$FAULT" = refuse ]; then
        # One vendor write of RootFS refused, the disk still plugged in: usb-storage gets the
        # reason with REQUEST SENSE, and the update ends with RootFS's status naming the
        # refusal and the drive's sense, never an unplug.
        run update-refused pellixctl update --yes $force --package /vmtest/package.cab
        check refuse-update-rc [ "$rc" -eq 14 ]
        check refuse-names-the-refusal grep -q "the disk refused a command (sense key 0x05, ASC 0x24" /tmp/update-refused.err
        check refuse-never-says-unplugged sh -c '! grep -qi "unplugged" /tmp/update-refused.out /tmp/update-refused.err'
        check refuse-not-complete sh -c '! grep -q "Operation complete" /tmp/update-refused.out'
        check refuse-drive-stays [ -e "/dev/$sg" -a -d "/sys/class/scsi_generic/$sg/device/block" ]
        # The same disk, under the same name, takes the update again.
        run update pellixctl update --yes $force --package /vmtest/package.cab
        check update-after-refusal-rc [ "$rc" -eq 0 ]
        run list-updated pellixctl --json list --package /vmtest/package.cab
        check update-version jq -e --arg v "$PACKAGE_VERSION" '.disks[0].version == $v' /tmp/list-updated.out
        return
    fi
    if [ "$FAULT" = retried ]; then
        # A hardware error's sense reaches the kernel, which retries the write on its own.
        run update-retried pellixctl update --yes $force --package /vmtest/package.cab
        check retried-update-rc [ "$rc" -eq 0 ]
        check retried-never-says-unplugged sh -c '! grep -qi "unplugged" /tmp/update-retried.out /tmp/update-retried.err'
        run list-updated pellixctl --json list --package /vmtest/package.cab
        check update-version jq -e --arg v "$PACKAGE_VERSION" '.disks[0].version == $v' /tmp/list-updated.out
        return
    fi
    if [ "$FAULT" = unplug ]; then
        # Pulled out during RootFS: the update ends with RootFS's status, says why, and never
        # claims success.
        run update-unplugged pellixctl update --yes $force --package /vmtest/package.cab
        check unplug-update-rc [ "$rc" -eq 14 ]
        check unplug-says-unplugged grep -q "the disk was unplugged" /tmp/update-unplugged.err
        check unplug-not-complete sh -c '! grep -q "Operation complete" /tmp/update-unplugged.out'
        # Plugged back in: the disk comes back, perhaps under another name, and takes the
        # update again.
        sleep 2
        if ! find_drive; then
            say "CHECK replugged-drive-appears FAIL"
            return
        fi
        say "CHECK replugged-drive-appears PASS"
        run update pellixctl update --yes $force --package /vmtest/package.cab
        check update-after-replug-rc [ "$rc" -eq 0 ]
        run list-updated pellixctl --json list --package /vmtest/package.cab
        check update-version jq -e --arg v "$PACKAGE_VERSION" '.disks[0].version == $v' /tmp/list-updated.out
        return
    fi
    # Timed from the guest's clock, start-up and package check included: the host sets it
    # against the bus floor.
    # With two disks both are updated at once, each on its own bus.
    started=$(cut -d' ' -f1 /proc/uptime)
    if [ "$drives" -gt 1 ]; then
        run update pellixctl --json update --all --yes $force --package /vmtest/package.cab
        check update-all-rc [ "$rc" -eq 0 ]
        check update-all-both jq -e -s --argjson n "$drives" 'last | .result == "success" and (.disks | length == $n) and all(.disks[]; .result == "success")' /tmp/update.out
    else
        run update pellixctl update --yes $force --package /vmtest/package.cab
        check update-rc [ "$rc" -eq 0 ]
    fi
    say "TIME update $(awk -v a="$started" -v b="$(cut -d' ' -f1 /proc/uptime)" 'BEGIN { printf "%.2f", b - a }')"
    run list-updated pellixctl --json list --package /vmtest/package.cab
    check update-version jq -e --arg v "$PACKAGE_VERSION" 'all(.disks[]; .version == $v)' /tmp/list-updated.out
    run reset pellixctl reset --yes --package /vmtest/package.cab "$MAC"
    check reset-rc [ "$rc" -eq 0 ]
    run info-reset pellixctl --json info "$MAC"
    check reset-settings jq -e '.name == "Pellix" and .users == [] and .dhcp == true' /tmp/info-reset.out
}

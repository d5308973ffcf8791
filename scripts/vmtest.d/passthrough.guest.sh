# The pass-through scenario's guest side, sourced by init (busybox sh) with its helpers (run,
# check, say, has_command) and the drive's sg node in $sg.

passthrough() {
    run discover pellix_vmprobe discover
    check discover-one-drive jq -e '.drives | length == 1' /tmp/discover.out
    check discover-identity jq -e '.drives[0].vendor == "Varno   " and .drives[0].product == "Pel lix         "' /tmp/discover.out
    check discover-capacity jq -e --argjson b "$DATA_BLOCKS" '.drives[0].blockCount == $b and .drives[0].blockSize == 512' /tmp/discover.out

    run list pellixctl --json list
    check list-rc [ "$rc" -eq 0 ]
    check list-opens jq -e '.disks | length == 1 and .[0].opened == true' /tmp/list.out
    check list-disk jq -e --arg n "$NAME" --arg m "$MAC" --arg v "$VERSION" \
        '.disks[0].name == $n and .disks[0].mac == $m and .disks[0].version == $v' /tmp/list.out

    run info pellixctl info
    check info-rc [ "$rc" -eq 0 ]

    # A vendor command straight through SG_IO, and a standard one answered short, with all the
    # kernel says about them.
    run sgio-vendor pellix_vmprobe sgio "/dev/$sg" d30000000200 2
    check sgio-vendor-passes jq -e '.succeeded == true' /tmp/sgio-vendor.out
    run sgio-inquiry pellix_vmprobe sgio "/dev/$sg" 12000000ff00 255
    check sgio-inquiry-passes jq -e '.succeeded == true' /tmp/sgio-inquiry.out

    # An ordinary user may not reach the drive until the access rule opens its sg node to them;
    # then list, update and reset work without root.
    run user-denied pellix_vmprobe run-as 1000 1000 pellixctl --json list
    check user-denied jq -e '.disks | length == 1 and .[0].opened == false and (.[0].error | test("permission denied"))' /tmp/user-denied.out
    chmod 0666 "/dev/$sg"
    run user-list pellix_vmprobe run-as 1000 1000 pellixctl --json list
    check user-allowed jq -e '.disks | length == 1 and .[0].opened == true' /tmp/user-list.out
    as_user="pellix_vmprobe run-as 1000 1000"

    if ! has_command update; then
        say "PENDING update pellixctl has no update command yet"
    else
        if [ "$FORCE" = yes ]; then force=--force; else force=; fi
        run update $as_user pellixctl update --yes $force --package /vmtest/package.cab
        check update-rc [ "$rc" -eq 0 ]
        run list-updated pellixctl --json list --package /vmtest/package.cab
        check update-version jq -e --arg v "$PACKAGE_VERSION" '.disks[0].version == $v' /tmp/list-updated.out
    fi
    if ! has_command reset; then
        say "PENDING reset pellixctl has no reset command yet"
    else
        run reset $as_user pellixctl reset --yes --package /vmtest/package.cab
        check reset-rc [ "$rc" -eq 0 ]
        run info-reset pellixctl --json info
        check reset-settings jq -e '.name == "Pellix" and .users == [] and .dhcp == true' /tmp/info-reset.out
    fi
}

# fish completion for pellixctl: commands, options, and the files they take (update packages
# *.cab, disk images, image files for package create), as the bash completion offers them.

set -l pellixctl_commands list info history update reset backup restore verify image package emulate

# The words typed so far that are no option and no option's value: the command and its own.
function __pellixctl_words
    set -l words (commandline -opc)
    set -e words[1]
    set -l skip 0
    for word in $words
        if test $skip -eq 1
            set skip 0
            continue
        end
        switch $word
            case --emulate --image
                set skip 1
            case '-*'
            case '*'
                echo $word
        end
    end
end

# Whether the words so far name this command (and, for image, package and emulate, this one of
# its commands): `__pellixctl_using package verify`.
function __pellixctl_using
    set -l found (__pellixctl_words)
    test (count $found) -ge (count $argv); or return 1
    for i in (seq (count $argv))
        test "$found[$i]" = "$argv[$i]"; or return 1
    end
end

# Whether the words so far name no command yet, or `$argv[1]` without one of its own.
function __pellixctl_needs_command
    set -l found (__pellixctl_words)
    test (count $found) -eq (count $argv); or return 1
    test (count $argv) -eq 0; or test "$found[1]" = "$argv[1]"
end

# Update packages (*.cab) and the folders they may be in, as the word so far begins them.
function __pellixctl_packages
    set -l token (commandline -ct)
    for name in $token*
        if test -d $name
            echo $name/
        else if string match -q -- '*.cab' $name
            echo $name
        end
    end
end

complete -c pellixctl -f

# The global options, before the command or after it.
complete -c pellixctl -l emulate -r -F -d 'Attach a disk image as an emulated Pellix drive'
complete -c pellixctl -l image -r -F -d 'Open a disk image directly as a Pellix disk'
complete -c pellixctl -l json -d 'Print machine-readable JSON'
complete -c pellixctl -s h -l help -d 'Print help and exit'
complete -c pellixctl -n __pellixctl_needs_command -l version -d 'Print the version and exit'

complete -c pellixctl -n __pellixctl_needs_command -a list -d 'The attached Pellix disks'
complete -c pellixctl -n __pellixctl_needs_command -a info -d 'One disk in detail'
complete -c pellixctl -n __pellixctl_needs_command -a history -d 'The operations on the disks'
complete -c pellixctl -n __pellixctl_needs_command -a update -d "Write the package's firmware to a disk"
complete -c pellixctl -n __pellixctl_needs_command -a reset -d "Reset a disk's settings to factory defaults"
complete -c pellixctl -n __pellixctl_needs_command -a backup -d 'Copy a disk into an image file'
complete -c pellixctl -n __pellixctl_needs_command -a restore -d 'Write a backup back to its disk'
complete -c pellixctl -n __pellixctl_needs_command -a verify -d 'Check that a disk holds an update package'
complete -c pellixctl -n __pellixctl_needs_command -a image -d 'Disk images'
complete -c pellixctl -n __pellixctl_needs_command -a package -d 'Update packages'
complete -c pellixctl -n __pellixctl_needs_command -a emulate -d 'Serve a disk image as a Pellix drive'

# Options shared by several commands.
for command in list info update reset restore verify
    complete -c pellixctl -n "__pellixctl_using $command" -l package -x -a '(__pellixctl_packages)' -d 'Update package'
end
for command in list info update reset restore verify 'package inspect' 'package verify' 'package extract'
    complete -c pellixctl -n "__pellixctl_using $command" -l trust-dir -x -a '(__fish_complete_directories)' -d 'Folder of trusted certificates'
end
for command in update reset verify 'package verify'
    complete -c pellixctl -n "__pellixctl_using $command" -l require-signature -d 'Refuse a package without a valid signature'
end
for command in update reset restore
    complete -c pellixctl -n "__pellixctl_using $command" -s y -l yes -d 'Go ahead without asking'
end

complete -c pellixctl -n '__pellixctl_using list' -l watch -d 'Print the list again at every change'

complete -c pellixctl -n '__pellixctl_using update' -l force -d 'Write every image whatever its version'
complete -c pellixctl -n '__pellixctl_using update' -l all -d 'Update every attached disk the package would change'
complete -c pellixctl -n '__pellixctl_using update' -l disks -x -d 'Update these disks at the same time'
complete -c pellixctl -n '__pellixctl_using update' -l jobs -x -d 'Write at most N disks at once'

complete -c pellixctl -n '__pellixctl_using backup' -s o -l output -r -F -d 'The backup file'
complete -c pellixctl -n '__pellixctl_using backup' -l whole-disk -d 'Copy the whole disk, the data partition too'
complete -c pellixctl -n '__pellixctl_using backup' -l force -d 'Replace an existing file'

complete -c pellixctl -n '__pellixctl_using restore' -l from -r -F -d 'The backup file'
complete -c pellixctl -n '__pellixctl_using restore' -l force -d 'Restore a backup of another disk'

complete -c pellixctl -n '__pellixctl_needs_command image' -a create -d 'Make a factory disk image'
complete -c pellixctl -n '__pellixctl_using image create' -F
complete -c pellixctl -n '__pellixctl_using image create' -l size -x -d 'Size of the image'
complete -c pellixctl -n '__pellixctl_using image create' -l name -x -d 'Device name'
complete -c pellixctl -n '__pellixctl_using image create' -l mac -x -d 'MAC address'
complete -c pellixctl -n '__pellixctl_using image create' -l version -x -d 'Firmware version'
complete -c pellixctl -n '__pellixctl_using image create' -l user -x -d 'A user, NAME:PASSWORD[:ro]'
complete -c pellixctl -n '__pellixctl_using image create' -l force -d 'Replace an existing file'

complete -c pellixctl -n '__pellixctl_needs_command package' -a create -d 'Make an update package'
complete -c pellixctl -n '__pellixctl_needs_command package' -a inspect -d 'Show a package'
complete -c pellixctl -n '__pellixctl_needs_command package' -a verify -d 'Read and check every image'
complete -c pellixctl -n '__pellixctl_needs_command package' -a sign -d 'Sign a package'
complete -c pellixctl -n '__pellixctl_needs_command package' -a extract -d 'Copy one image out'
complete -c pellixctl -n '__pellixctl_using package create' -F
complete -c pellixctl -n '__pellixctl_using package create' -l version -x -d 'Package version'
complete -c pellixctl -n '__pellixctl_using package create' -l flags -x -d 'Package flags'
complete -c pellixctl -n '__pellixctl_using package create' -l level -x -d 'Compression level'
complete -c pellixctl -n '__pellixctl_using package create' -l attribute -x -d 'An attribute, NAME=VALUE'
complete -c pellixctl -n '__pellixctl_using package create' -l notes -r -F -d 'Release notes, LANG=FILE or FILE'
for command in inspect verify sign extract
    complete -c pellixctl -n "__pellixctl_using package $command" -a '(__pellixctl_packages)'
end
complete -c pellixctl -n '__pellixctl_using package sign' -l key -r -F -d 'Private key'
complete -c pellixctl -n '__pellixctl_using package sign' -l cert -r -F -d 'Certificate'
complete -c pellixctl -n '__pellixctl_using package sign' -s o -l output -r -F -d 'Signature file'
complete -c pellixctl -n '__pellixctl_using package extract' -s o -l output -r -F -d 'Image file'

complete -c pellixctl -n '__pellixctl_needs_command emulate' -a serve -d 'Serve a disk image as a Pellix drive'
complete -c pellixctl -n '__pellixctl_using emulate serve' -F
complete -c pellixctl -n '__pellixctl_using emulate serve' -l listen -x -d 'Address and port'
complete -c pellixctl -n '__pellixctl_using emulate serve' -l secret-file -r -F -d 'The CHAP secret'
complete -c pellixctl -n '__pellixctl_using emulate serve' -l usb -d 'Serve as a USB disk'
complete -c pellixctl -n '__pellixctl_using emulate serve' -l serial -x -d 'The USB serial number'

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Words</name>
    <message>
        <source>%1 is not a command of %2; the commands are: %3 (%2 --help)</source>
        <translation>%1 ist kein Befehl von %2; die Befehle sind: %3 (%2 --help)</translation>
    </message>
    <message>
        <source>did you mean %1?</source>
        <translation>meinten Sie %1?</translation>
    </message>
    <message>
        <source>%1 needs a command: %2 (%1 --help)</source>
        <translation>%1 braucht einen Befehl: %2 (%1 --help)</translation>
    </message>
    <message>
        <source>%1 needs %2 (%1 --help)</source>
        <translation>%1 braucht %2 (%1 --help)</translation>
    </message>
    <message>
        <source>%1 is not an option of %2 (%2 --help)</source>
        <translation>%1 ist keine Option von %2 (%2 --help)</translation>
    </message>
    <message>
        <source>%1 takes no argument %2 (%1 --help)</source>
        <translation>%1 nimmt kein Argument %2 (%1 --help)</translation>
    </message>
    <message>
        <source>%1 needs a value (%2 --help)</source>
        <translation>%1 braucht einen Wert (%2 --help)</translation>
    </message>
    <message>
        <source>%1 cannot take this command line: %2 (%1 --help)</source>
        <translation>%1 kann diese Befehlszeile nicht annehmen: %2 (%1 --help)</translation>
    </message>
    <message>
        <source>%1: %2 of %3 MiB</source>
        <translation>%1: %2 von %3 MiB</translation>
    </message>
    <message>
        <source>backup copies an attached disk; an image given with --image is a file already</source>
        <translation>backup kopiert ein angeschlossenes Laufwerk; ein mit --image angegebenes Abbild ist bereits eine Datei</translation>
    </message>
    <message>
        <source>%1 exists: give --force to replace it</source>
        <translation>%1 existiert: geben Sie --force an, um es zu ersetzen</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be read: its size is unknown</source>
        <translation>%1 kann nicht gelesen werden: seine Größe ist unbekannt</translation>
    </message>
    <message>
        <source>warning: the disk&apos;s layout cannot be read (%1): the whole disk is copied</source>
        <translation>Warnung: die Aufteilung des Laufwerks kann nicht gelesen werden (%1): das ganze Laufwerk wird kopiert</translation>
    </message>
    <message>
        <source>not enough space for %1: the copy needs up to %2, %3 are free</source>
        <translation>nicht genug Platz für %1: die Kopie braucht bis zu %2, frei sind %3</translation>
    </message>
    <message>
        <source>cannot size %1: %2</source>
        <translation>die Größe von %1 kann nicht festgelegt werden: %2</translation>
    </message>
    <message>
        <source>Reading the whole disk, %1: about %2 s at USB 2.0 speed (35 MB/s)</source>
        <translation>Das ganze Laufwerk wird gelesen, %1: etwa %2 s bei USB-2.0-Geschwindigkeit (35 MB/s)</translation>
    </message>
    <message>
        <source>Reading %1 of %2, the system areas (the data partition, %3 with the owner&apos;s files, is left out): about %4 s at USB 2.0 speed (35 MB/s)</source>
        <translation>%1 von %2 werden gelesen, die Systembereiche (die Datenpartition, %3 mit den Dateien des Besitzers, bleibt außen vor): etwa %4 s bei USB-2.0-Geschwindigkeit (35 MB/s)</translation>
    </message>
    <message>
        <source>Backing up %1</source>
        <translation>%1 wird gesichert</translation>
    </message>
    <message>
        <source>backup of %1 failed: %2; no file was left behind</source>
        <translation>Sicherung von %1 fehlgeschlagen: %2; es blieb keine Datei zurück</translation>
    </message>
    <message>
        <source>%1; the image %2 is there but without its description it cannot be restored</source>
        <translation>%1; das Abbild %2 ist vorhanden, kann aber ohne seine Beschreibung nicht wiederhergestellt werden</translation>
    </message>
    <message>
        <source>Backed up %1 to %2: %3 bytes copied; the file&apos;s apparent size is %4 bytes, %5 allocated</source>
        <translation>%1 nach %2 gesichert: %3 Bytes kopiert; die scheinbare Größe der Datei ist %4 Bytes, %5 belegt</translation>
    </message>
    <message>
        <source>Its description: %1</source>
        <translation>Ihre Beschreibung: %1</translation>
    </message>
    <message>
        <source>it is not a SCSI drive that can be opened</source>
        <translation>es ist kein SCSI-Laufwerk, das sich öffnen lässt</translation>
    </message>
    <message>
        <source>permission denied opening %1: to get access, install the Pellix access rule (the pellix-updater package installs it, the updater offers it at start), join the group that owns %1 (usually &quot;disk&quot;), or run pellixctl with sudo</source>
        <translation>Zugriff verweigert beim Öffnen von %1: für den Zugriff installieren Sie die Pellix-Zugriffsregel (das Paket pellix-updater installiert sie, der Updater bietet sie beim Start an), treten Sie der Gruppe bei, der %1 gehört (meist „disk“), oder führen Sie pellixctl mit sudo aus</translation>
    </message>
    <message>
        <source>%1 is gone (was the disk unplugged?)</source>
        <translation>%1 ist nicht mehr da (wurde das Laufwerk abgezogen?)</translation>
    </message>
    <message>
        <source>%1 is in use by another program</source>
        <translation>%1 wird von einem anderen Programm verwendet</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>the disk was unplugged</source>
        <translation>das Laufwerk wurde abgezogen</translation>
    </message>
    <message>
        <source>the disk stopped answering</source>
        <translation>das Laufwerk antwortet nicht mehr</translation>
    </message>
    <message>
        <source>the system refused a command to the disk: %1</source>
        <translation>das System hat einen Befehl an das Laufwerk abgelehnt: %1</translation>
    </message>
    <message>
        <source>the drive did not answer the identification (INQUIRY)</source>
        <translation>das Laufwerk hat auf die Identifikation (INQUIRY) nicht geantwortet</translation>
    </message>
    <message>
        <source>busy: another program is updating it</source>
        <translation>belegt: ein anderes Programm aktualisiert es</translation>
    </message>
    <message>
        <source>its name or MAC address cannot be read</source>
        <translation>sein Name oder seine MAC-Adresse kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>no Pellix disk is attached</source>
        <translation>kein Pellix-Laufwerk ist angeschlossen</translation>
    </message>
    <message>
        <source>%1 disks are attached: name one (see pellixctl list)</source>
        <translation>%1 Laufwerke sind angeschlossen: nennen Sie eines (siehe pellixctl list)</translation>
    </message>
    <message>
        <source>there is no disk %1 (see pellixctl list)</source>
        <translation>es gibt kein Laufwerk %1 (siehe pellixctl list)</translation>
    </message>
    <message>
        <source>no attached disk is called %1 (see pellixctl list)</source>
        <translation>kein angeschlossenes Laufwerk heißt %1 (siehe pellixctl list)</translation>
    </message>
    <message>
        <source>more than one disk matches %1: use its index</source>
        <translation>mehr als ein Laufwerk passt zu %1: verwenden Sie seine Nummer</translation>
    </message>
    <message>
        <source>%1: the package has no version</source>
        <translation>%1: das Paket hat keine Version</translation>
    </message>
    <message>
        <source>the disk is busy: another program is updating it</source>
        <translation>das Laufwerk ist belegt: ein anderes Programm aktualisiert es</translation>
    </message>
    <message>
        <source>nothing stands for it</source>
        <translation>nichts steht für es</translation>
    </message>
    <message>
        <source>the disk cannot be locked against other programs (%1); nothing was changed; to get access, install the Pellix access rule (the pellix-updater package installs it, the updater offers it at start), join the group that owns the drive&apos;s node (usually &quot;disk&quot;), or run pellixctl with sudo</source>
        <translation>das Laufwerk kann nicht gegen andere Programme gesperrt werden (%1); es wurde nichts geändert; für den Zugriff installieren Sie die Pellix-Zugriffsregel (das Paket pellix-updater installiert sie, der Updater bietet sie beim Start an), treten Sie der Gruppe bei, der der Geräteknoten des Laufwerks gehört (meist „disk“), oder führen Sie pellixctl mit sudo aus</translation>
    </message>
    <message>
        <source>the disk cannot be locked against other programs (%1); nothing was changed</source>
        <translation>das Laufwerk kann nicht gegen andere Programme gesperrt werden (%1); es wurde nichts geändert</translation>
    </message>
    <message>
        <source>disk %1 (%2)</source>
        <translation>Laufwerk %1 (%2)</translation>
    </message>
    <message>
        <source>its raw device does not open</source>
        <translation>sein Rohgerät lässt sich nicht öffnen</translation>
    </message>
    <message>
        <source>backup %1</source>
        <translation>Sicherung %1</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht beschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos;; %3, made %4 of &apos;%5&apos; (%6, firmware %7): %8 bytes of system areas to write, the data partition left as it is</source>
        <translation>%1: „%2“; %3, erstellt %4 von „%5“ (%6, Firmware %7): %8 Bytes Systembereiche zu schreiben, die Datenpartition bleibt, wie sie ist</translation>
    </message>
    <message>
        <source>Do you really want to restore the system areas of this disk from the backup made %1?</source>
        <translation>Wollen Sie die Systembereiche dieses Laufwerks wirklich aus der Sicherung vom %1 wiederherstellen?</translation>
    </message>
    <message>
        <source>You are about to overwrite the firmware, settings and partition table of &apos;%1&apos; with those of the backup %2.</source>
        <translation>Sie sind dabei, Firmware, Einstellungen und Partitionstabelle von „%1“ mit denen der Sicherung %2 zu überschreiben.</translation>
    </message>
    <message>
        <source>Press OK if you are sure you want to proceed.</source>
        <translation>Drücken Sie OK, wenn Sie sicher sind, dass Sie fortfahren möchten.</translation>
    </message>
    <message>
        <source>Nothing was changed.</source>
        <translation>Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>Restore failed</source>
        <translation>Wiederherstellung fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 did not take the backup after %2 bytes: it may hold part of it; run the restore again</source>
        <translation>%1 hat die Sicherung nach %2 Bytes nicht angenommen: es kann einen Teil davon enthalten; führen Sie die Wiederherstellung erneut aus</translation>
    </message>
    <message>
        <source>Restore complete</source>
        <translation>Wiederherstellung abgeschlossen</translation>
    </message>
    <message>
        <source>%1 bytes written and read back; the data partition was left as it was.</source>
        <translation>%1 Bytes geschrieben und zurückgelesen; die Datenpartition blieb, wie sie war.</translation>
    </message>
    <message>
        <source>warning: PELLIX_POLICY_DIR is not used: %1</source>
        <translation>Warnung: PELLIX_POLICY_DIR wird nicht verwendet: %1</translation>
    </message>
    <message>
        <source>warning: %1 is not used: %2</source>
        <translation>Warnung: %1 wird nicht verwendet: %2</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>Warnung: %1</translation>
    </message>
    <message>
        <source>warning: %1; no signer is trusted</source>
        <translation>Warnung: %1; keinem Unterzeichner wird vertraut</translation>
    </message>
    <message>
        <source>warning: trusted certificate file %1 holds no certificate; skipped</source>
        <translation>Warnung: die vertrauenswürdige Zertifikatsdatei %1 enthält kein Zertifikat; übersprungen</translation>
    </message>
    <message>
        <source>the package is not signed and signatures are required</source>
        <translation>das Paket ist nicht signiert, und Signaturen sind vorgeschrieben</translation>
    </message>
    <message>
        <source>the package is not signed and signatures are required (--require-signature)</source>
        <translation>das Paket ist nicht signiert, und Signaturen sind vorgeschrieben (--require-signature)</translation>
    </message>
    <message>
        <source>signature refused: %1 (signer: %2)</source>
        <translation>Signatur abgelehnt: %1 (Unterzeichner: %2)</translation>
    </message>
    <message>
        <source>signature refused: %1</source>
        <translation>Signatur abgelehnt: %1</translation>
    </message>
    <message>
        <source>%1: %2, and %3</source>
        <translation>%1: %2, und %3</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: %2; nothing was written</source>
        <translation>%1: %2; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>package signed by %1</source>
        <translation>Paket signiert von %1</translation>
    </message>
    <message>
        <source>warning: %1 is an unsigned package: who made it cannot be confirmed</source>
        <translation>Warnung: %1 ist ein nicht signiertes Paket: wer es erstellt hat, lässt sich nicht bestätigen</translation>
    </message>
    <message>
        <source>no update package: give --package FILE, or put pellixupdate.cab in the working directory</source>
        <translation>kein Aktualisierungspaket: geben Sie --package DATEI an, oder legen Sie pellixupdate.cab in das Arbeitsverzeichnis</translation>
    </message>
    <message>
        <source>%1: cannot be read as an update package</source>
        <translation>%1: kann nicht als Aktualisierungspaket gelesen werden</translation>
    </message>
    <message>
        <source>%1 asks for confirmation on a terminal and standard input is not one: add --yes to go ahead without questions</source>
        <translation>%1 fragt auf einem Terminal nach einer Bestätigung, und die Standardeingabe ist keines: geben Sie --yes an, um ohne Fragen fortzufahren</translation>
    </message>
    <message>
        <source>DISK cannot be given with --image: the image is the disk</source>
        <translation>DISK kann nicht mit --image angegeben werden: das Abbild ist das Laufwerk</translation>
    </message>
    <message>
        <source>%1 is not an image file</source>
        <translation>%1 ist keine Abbilddatei</translation>
    </message>
    <message>
        <source>image %1</source>
        <translation>Abbild %1</translation>
    </message>
    <message>
        <source>%1 does not open: %2</source>
        <translation>%1 lässt sich nicht öffnen: %2</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos;, firmware %3; package %4, version %5</source>
        <translation>%1: „%2“, Firmware %3; Paket %4, Version %5</translation>
    </message>
    <message>
        <source>[y/N]</source>
        <comment>the hint after a yes-or-no question: the letter for yes, N for no (the default)</comment>
        <translation>[j/N]</translation>
    </message>
    <message>
        <source>y|yes</source>
        <comment>the answers that mean yes, lower case, separated by |</comment>
        <translation>j|ja</translation>
    </message>
    <message>
        <source>[ok/Cancel]</source>
        <comment>the hint after the confirmation: the window&apos;s OK and Cancel buttons</comment>
        <translation>[OK/Abbrechen]</translation>
    </message>
    <message>
        <source>ok|y|yes</source>
        <comment>the answers that mean OK (go on), lower case, separated by |</comment>
        <translation>ok|j|ja</translation>
    </message>
    <message>
        <source>Restoring</source>
        <translation>Wiederherstellung</translation>
    </message>
    <message>
        <source>Restoring (%1%)</source>
        <translation>Wiederherstellung (%1%)</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>noch etwa %1 s</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>noch etwa %1 Min.</translation>
    </message>
    <message>
        <source>restore writes an attached disk; to try it on an image, attach it with --emulate IMAGE</source>
        <translation>restore schreibt auf eine angeschlossene Festplatte; um es an einem Abbild zu erproben, binden Sie es mit --emulate ABBILD an</translation>
    </message>
    <message>
        <source>%1 is incomplete: its description %2 is missing (a backup is the image and that file together); nothing was written</source>
        <translation>%1 ist unvollständig: seine Beschreibung %2 fehlt (eine Sicherung besteht aus dem Abbild und dieser Datei); es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>%1: its description cannot be used: %2; nothing was written</source>
        <translation>%1: seine Beschreibung ist nicht verwendbar: %2; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>%1 is truncated or is not the image its description names (%2 bytes expected); nothing was written</source>
        <translation>%1 ist abgeschnitten oder nicht das Abbild, das seine Beschreibung nennt (%2 Bytes erwartet); es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>%1 does not hold a readable Pellix layout: %2; nothing was written</source>
        <translation>%1 enthält keine lesbare Pellix-Aufteilung: %2; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>%1: %2 Nothing was written.</source>
        <translation>%1: %2 Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>%1 is damaged: its bytes are not those that were copied; nothing was written</source>
        <translation>%1 ist beschädigt: seine Bytes sind nicht die kopierten; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>%1 is of another disk: %2 holds %3 bytes, the backup %4; nothing was written</source>
        <translation>%1 stammt von einer anderen Festplatte: %2 fasst %3 Bytes, die Sicherung %4; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>%1 has no readable partition table, so nothing says where its data partition lies: give --force to take it from the backup; nothing was written</source>
        <translation>%1 hat keine lesbare Partitionstabelle, also sagt nichts, wo ihre Datenpartition liegt: geben Sie --force an, um sie aus der Sicherung zu nehmen; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>warning: %1 has no readable partition table: its data partition is taken to be the backup&apos;s</source>
        <translation>Warnung: %1 hat keine lesbare Partitionstabelle: als ihre Datenpartition gilt die der Sicherung</translation>
    </message>
    <message>
        <source>%1 would write into the data partition of %2: %3; nothing was written</source>
        <translation>%1 würde in die Datenpartition von %2 schreiben: %3; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>%1 is of another disk: its partitions lie elsewhere than those of %2; nothing was written</source>
        <translation>%1 stammt von einer anderen Festplatte: seine Partitionen liegen anders als die von %2; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>the disk&apos;s own record cannot be read, so nothing says it is the disk of the backup</source>
        <translation>der eigene Datensatz der Festplatte ist nicht lesbar, also sagt nichts, dass es die Festplatte der Sicherung ist</translation>
    </message>
    <message>
        <source>MAC address %1 on the disk, %2 in the backup</source>
        <translation>MAC-Adresse %1 auf der Festplatte, %2 in der Sicherung</translation>
    </message>
    <message>
        <source>the disk&apos;s own layout cannot be read, so nothing says it is the disk of the backup</source>
        <translation>die eigene Aufteilung der Festplatte ist nicht lesbar, also sagt nichts, dass es die Festplatte der Sicherung ist</translation>
    </message>
    <message>
        <source>unique ID %1 on the disk, %2 in the backup</source>
        <translation>eindeutige Kennung %1 auf der Festplatte, %2 in der Sicherung</translation>
    </message>
    <message>
        <source>%1 may be of another disk: give --force to write it anyway; nothing was written</source>
        <translation>%1 stammt vielleicht von einer anderen Festplatte: geben Sie --force an, um sie dennoch zu schreiben; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>--disks names no disk</source>
        <translation>--disks nennt kein Laufwerk</translation>
    </message>
    <message>
        <source>DISK cannot be given with --all or --disks</source>
        <translation>DISK kann nicht mit --all oder --disks angegeben werden</translation>
    </message>
    <message>
        <source>--all and --disks cannot be given together</source>
        <translation>--all und --disks können nicht zusammen angegeben werden</translation>
    </message>
    <message>
        <source>--image cannot be given with --all or --disks: the image is the one disk</source>
        <translation>--image kann nicht mit --all oder --disks angegeben werden: das Abbild ist das einzige Laufwerk</translation>
    </message>
    <message>
        <source>does not open: %1</source>
        <translation>lässt sich nicht öffnen: %1</translation>
    </message>
    <message>
        <source>firmware %1 already; left as it is (--force writes it again)</source>
        <translation>hat schon Firmware %1; bleibt, wie es ist (--force schreibt sie erneut)</translation>
    </message>
    <message>
        <source>firmware %1 is newer than the package&apos;s %2; left as it is (--force downgrades it)</source>
        <translation>Firmware %1 ist neuer als die des Pakets (%2); bleibt, wie es ist (--force stuft es herab)</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos;, firmware %3: update to %4</source>
        <translation>%1: „%2“, Firmware %3: Aktualisierung auf %4</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos;, firmware %3: restore %4</source>
        <translation>%1: „%2“, Firmware %3: %4 wiederherstellen</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos;, firmware %3: downgrade to %4</source>
        <translation>%1: „%2“, Firmware %3: Herabstufung auf %4</translation>
    </message>
    <message>
        <source>The package %1, version %2, is about to be written to %3 disks at once.</source>
        <translation>Das Paket %1, Version %2, wird gleich auf %3 Laufwerke zugleich geschrieben.</translation>
    </message>
    <message>
        <source>Keep every one of them plugged in and the computer on until all have finished. Go ahead?</source>
        <translation>Lassen Sie jedes davon angeschlossen und den Computer eingeschaltet, bis alle fertig sind. Fortfahren?</translation>
    </message>
    <message>
        <source>%1 updated, %2 failed or refused, %3 left as they were</source>
        <translation>%1 aktualisiert, %2 fehlgeschlagen oder abgelehnt, %3 unverändert gelassen</translation>
    </message>
    <message>
        <source>; the exit status is that of %1</source>
        <translation>; der Exit-Status ist der von %1</translation>
    </message>
    <message>
        <source>Pellix disk and update package tool</source>
        <translation>Pellix-Werkzeug für Laufwerke und Aktualisierungspakete</translation>
    </message>
    <message>
        <source>Print this help message and exit</source>
        <translation>Diese Hilfe anzeigen und beenden</translation>
    </message>
    <message>
        <source>Display program version information and exit</source>
        <translation>Versionsinformationen anzeigen und beenden</translation>
    </message>
    <message>
        <source>Attach a disk image as an emulated Pellix drive (repeatable)</source>
        <translation>Ein Laufwerksabbild als emuliertes Pellix-Laufwerk anschließen (wiederholbar)</translation>
    </message>
    <message>
        <source>Open a disk image directly as a Pellix disk</source>
        <translation>Ein Laufwerksabbild direkt als Pellix-Laufwerk öffnen</translation>
    </message>
    <message>
        <source>Print machine-readable JSON</source>
        <translation>Maschinenlesbares JSON ausgeben</translation>
    </message>
    <message>
        <source>Copy a disk&apos;s system areas (everything but the owner&apos;s files) into an image file</source>
        <translation>Die Systembereiche eines Laufwerks (alles außer den Dateien des Besitzers) in eine Abbilddatei kopieren</translation>
    </message>
    <message>
        <source>Image file to write</source>
        <translation>Zu schreibende Abbilddatei</translation>
    </message>
    <message>
        <source>Copy every byte, the data partition too</source>
        <translation>Jedes Byte kopieren, auch die Datenpartition</translation>
    </message>
    <message>
        <source>Replace an existing file</source>
        <translation>Eine vorhandene Datei ersetzen</translation>
    </message>
    <message>
        <source>By default every sector outside the data partition is copied (the partition table, the map, the settings, the users and every firmware partition); the data partition, which holds the owner&apos;s files, stays a hole in the image: back those files up over the network as usual. The image has the disk&apos;s full size and opens with --image FILE and --emulate FILE; FILE.json beside it says which disk it came from. It holds the disk&apos;s users and passwords, so both are readable by their owner only. pellixctl restore writes it back.

Exit status:
  0  success
  1  the disk could not be read or the file written (no file is left)
  2  usage error
  4  no disk attached, or DISK names none or several
  6  the output file exists and --force was not given
  7  the disk is busy: another program is updating it, or its lock cannot be taken
</source>
        <translation>Standardmäßig wird jeder Sektor außerhalb der Datenpartition kopiert (die Partitionstabelle, die Map, die Einstellungen, die Benutzer und jede Firmware-Partition); die Datenpartition, die die Dateien des Besitzers enthält, bleibt im Abbild ein Loch: sichern Sie diese Dateien wie gewohnt über das Netzwerk. Das Abbild hat die volle Größe des Laufwerks und öffnet sich mit --image FILE und --emulate FILE; FILE.json daneben sagt, von welchem Laufwerk es stammt. Es enthält die Benutzer und Passwörter des Laufwerks, daher sind beide nur für ihren Besitzer lesbar. pellixctl restore schreibt es zurück.

Exit-Status:
  0  Erfolg
  1  das Laufwerk konnte nicht gelesen oder die Datei nicht geschrieben werden (es bleibt keine Datei zurück)
  2  Bedienfehler
  4  kein Laufwerk angeschlossen, oder DISK bezeichnet keines oder mehrere
  6  die Ausgabedatei existiert und --force wurde nicht angegeben
  7  das Laufwerk ist belegt: ein anderes Programm aktualisiert es, oder seine Sperre kann nicht gesetzt werden
</translation>
    </message>
    <message>
        <source>warning: %1 (no verbs shown)</source>
        <translation>Warnung: %1 (keine Verben angezeigt)</translation>
    </message>
    <message>
        <source>Package %1, version %2</source>
        <comment>list: the package line</comment>
        <translation>Paket %1, Version %2</translation>
    </message>
    <message>
        <source>Signature %1</source>
        <comment>list: the signature line</comment>
        <translation>Signatur %1</translation>
    </message>
    <message>
        <source>No Pellix disk attached.</source>
        <translation>Kein Pellix-Laufwerk angeschlossen.</translation>
    </message>
    <message>
        <source>DRIVE</source>
        <comment>list: a column heading</comment>
        <translation>LAUFWERK</translation>
    </message>
    <message>
        <source>NAME</source>
        <comment>list: a column heading, the device name</comment>
        <translation>NAME</translation>
    </message>
    <message>
        <source>VERSION</source>
        <comment>list: a column heading</comment>
        <translation>VERSION</translation>
    </message>
    <message>
        <source>VERB</source>
        <comment>list: a column heading, what an update would do</comment>
        <translation>AKTION</translation>
    </message>
    <message>
        <source>UNIQUE ID</source>
        <comment>list: a column heading</comment>
        <translation>EINDEUTIGE ID</translation>
    </message>
    <message>
        <source>does not open: %1</source>
        <comment>list: after a drive that does not open</comment>
        <translation>lässt sich nicht öffnen: %1</translation>
    </message>
    <message>
        <source>its layout is damaged: update and reset are refused (see pellixctl info %1)</source>
        <translation>seine Aufteilung ist beschädigt: Aktualisieren und Zurücksetzen werden verweigert (siehe pellixctl info %1)</translation>
    </message>
    <message>
        <source>list shows attached drives; to show an image use: pellixctl --image FILE info</source>
        <translation>list zeigt angeschlossene Laufwerke; um ein Abbild zu zeigen: pellixctl --image FILE info</translation>
    </message>
    <message>
        <source>warning: the history is not read: %1</source>
        <translation>Warnung: der Verlauf wird nicht gelesen: %1</translation>
    </message>
    <message>
        <source>never ended (interrupted)</source>
        <comment>history: an operation without an end</comment>
        <translation>nie beendet (unterbrochen)</translation>
    </message>
    <message>
        <source>backup %1</source>
        <comment>history: the backup file of a backup or restore</comment>
        <translation>Sicherung %1</translation>
    </message>
    <message>
        <source>package %1</source>
        <comment>history: the package file of an operation</comment>
        <translation>Paket %1</translation>
    </message>
    <message>
        <source>stopped at %1: %2</source>
        <comment>history: %1 is a step&apos;s name, %2 a cause&apos;s name</comment>
        <translation>angehalten bei %1: %2</translation>
    </message>
    <message>
        <source>images written: %1</source>
        <comment>history: the tags of the images written</comment>
        <translation>geschriebene Abbilder: %1</translation>
    </message>
    <message>
        <source>No update or reset recorded.</source>
        <translation>Keine Aktualisierung und kein Zurücksetzen verzeichnet.</translation>
    </message>
    <message>
        <source>No update or reset recorded for this disk.</source>
        <translation>Keine Aktualisierung und kein Zurücksetzen für dieses Laufwerk verzeichnet.</translation>
    </message>
    <message>
        <source>%1: the disk could not be read</source>
        <translation>%1: das Laufwerk konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>none</source>
        <comment>info: no unique ID</comment>
        <translation>keine</translation>
    </message>
    <message>
        <source>&apos;%1&apos;, MAC %2, firmware %3, unique ID %4 (drive %5)</source>
        <comment>info: the disk a backup was made of</comment>
        <translation>&apos;%1&apos;, MAC %2, Firmware %3, eindeutige ID %4 (Laufwerk %5)</translation>
    </message>
    <message>
        <source>%1; %2 bytes of disk, %3 (%4 bytes copied)</source>
        <comment>info: when a backup was made, the disk&apos;s size, what it holds</comment>
        <translation>%1; %2 Bytes Laufwerk, %3 (%4 Bytes kopiert)</translation>
    </message>
    <message>
        <source>the whole disk</source>
        <comment>info: what a backup holds</comment>
        <translation>das ganze Laufwerk</translation>
    </message>
    <message>
        <source>the system areas, without the data partition</source>
        <comment>info: what a backup holds</comment>
        <translation>die Systembereiche, ohne die Datenpartition</translation>
    </message>
    <message>
        <source>its description cannot be used: %1</source>
        <comment>info: a backup&apos;s</comment>
        <translation>ihre Beschreibung ist nicht verwendbar: %1</translation>
    </message>
    <message>
        <source>%1 does not open: %2</source>
        <comment>%1 names a disk</comment>
        <translation>%1 lässt sich nicht öffnen: %2</translation>
    </message>
    <message>
        <source>%1 (disk %2), unique ID %3</source>
        <comment>info: a drive, its index in list, its unique ID</comment>
        <translation>%1 (Laufwerk %2), eindeutige ID %3</translation>
    </message>
    <message>
        <source>%1, version %2: %3</source>
        <comment>info: a package file, its version, the verb</comment>
        <translation>%1, Version %2: %3</translation>
    </message>
    <message>
        <source>One disk: name, MAC, version, network settings, users, layout</source>
        <translation>Ein Laufwerk: Name, MAC, Version, Netzwerkeinstellungen, Benutzer, Aufteilung</translation>
    </message>
    <message>
        <source>Index from list, device name or MAC address of an attached disk</source>
        <translation>Index aus list, Gerätename oder MAC-Adresse eines angeschlossenen Laufwerks</translation>
    </message>
    <message>
        <source>Update package that decides the verb (default: pellixupdate.cab or .pellixupdate.cab in the working directory)</source>
        <translation>Aktualisierungspaket, das das Verb bestimmt (Vorgabe: pellixupdate.cab oder .pellixupdate.cab im Arbeitsverzeichnis)</translation>
    </message>
    <message>
        <source>info: give either --image FILE or DISK, not both</source>
        <translation>info: geben Sie entweder --image FILE oder DISK an, nicht beides</translation>
    </message>
    <message>
        <source>Attached Pellix disks: index, drive, name, MAC, version, verb</source>
        <translation>Angeschlossene Pellix-Laufwerke: Index, Laufwerk, Name, MAC, Version, Verb</translation>
    </message>
    <message>
        <source>List again each time a disk is plugged in or out, until interrupted (SIGINT or SIGTERM, exit status 0); with --json one compact JSON document per line</source>
        <translation>Jedes Mal neu auflisten, wenn ein Laufwerk an- oder abgesteckt wird, bis zur Unterbrechung (SIGINT oder SIGTERM, Exit-Status 0); mit --json ein kompaktes JSON-Dokument pro Zeile</translation>
    </message>
    <message>
        <source>Every update and reset recorded on this computer</source>
        <translation>Jede auf diesem Computer verzeichnete Aktualisierung und jedes Zurücksetzen</translation>
    </message>
    <message>
        <source>Only the operations on this disk: the attached disk it names (index, drive, name, MAC address or unique ID), otherwise the MAC address, name, unique ID or drive the history recorded</source>
        <translation>Nur die Vorgänge auf diesem Laufwerk: das angeschlossene Laufwerk, das es nennt (Index, Laufwerk, Name, MAC-Adresse oder eindeutige ID), sonst die MAC-Adresse, der Name, die eindeutige ID oder das Laufwerk, die der Verlauf festgehalten hat</translation>
    </message>
    <message>
        <source>The history is kept in $XDG_STATE_HOME/pellix-updater/history.jsonl (by default ~/.local/state/pellix-updater/history.jsonl).</source>
        <translation>Der Verlauf wird in $XDG_STATE_HOME/pellix-updater/history.jsonl geführt (standardmäßig ~/.local/state/pellix-updater/history.jsonl).</translation>
    </message>
    <message>
        <source>Device name</source>
        <comment>info: a label of the table</comment>
        <translation>Gerätename</translation>
    </message>
    <message>
        <source>MAC address</source>
        <comment>info: a label of the table</comment>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>Firmware</source>
        <comment>info: a label of the table</comment>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>DHCP</source>
        <comment>info: a label of the table</comment>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>Address</source>
        <comment>info: a label of the table (the IP address)</comment>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Netmask</source>
        <comment>info: a label of the table</comment>
        <translation>Netzmaske</translation>
    </message>
    <message>
        <source>Gateway</source>
        <comment>info: a label of the table</comment>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>WINS</source>
        <comment>info: a label of the table</comment>
        <translation>WINS</translation>
    </message>
    <message>
        <source>DNS servers</source>
        <comment>info: a label of the table</comment>
        <translation>DNS-Server</translation>
    </message>
    <message>
        <source>Users</source>
        <comment>info: a label of the table</comment>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Damage</source>
        <comment>info: a label of the table (the layout&apos;s damage)</comment>
        <translation>Schaden</translation>
    </message>
    <message>
        <source>Warning</source>
        <comment>info: a label of the table</comment>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Drive:</source>
        <comment>info: a label of the table</comment>
        <translation>Laufwerk:</translation>
    </message>
    <message>
        <source>Package:</source>
        <comment>info: a label of the table</comment>
        <translation>Paket:</translation>
    </message>
    <message>
        <source>Signature:</source>
        <comment>info: a label of the table</comment>
        <translation>Signatur:</translation>
    </message>
    <message>
        <source>Backup of:</source>
        <comment>info: a label of the table (the disk a backup was made of)</comment>
        <translation>Sicherung von:</translation>
    </message>
    <message>
        <source>Made:</source>
        <comment>info: a label of the table (when a backup was made)</comment>
        <translation>Erstellt:</translation>
    </message>
    <message>
        <source>Backup:</source>
        <comment>info: a label of the table</comment>
        <translation>Sicherung:</translation>
    </message>
    <message>
        <source>none</source>
        <comment>info: no DNS servers, no users</comment>
        <translation>keine</translation>
    </message>
    <message>
        <source>unknown</source>
        <comment>info: the firmware version</comment>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>on</source>
        <comment>info: DHCP</comment>
        <translation>an</translation>
    </message>
    <message>
        <source>off</source>
        <comment>info: DHCP</comment>
        <translation>aus</translation>
    </message>
    <message>
        <source>(read-only)</source>
        <comment>info: after a user&apos;s name</comment>
        <translation>(nur lesen)</translation>
    </message>
    <message>
        <source>role</source>
        <comment>info: a heading of the layout table, the partition&apos;s role</comment>
        <translation>Rolle</translation>
    </message>
    <message>
        <source>first block</source>
        <comment>info: a heading of the layout table</comment>
        <translation>erster Block</translation>
    </message>
    <message>
        <source>blocks</source>
        <comment>info: a heading of the layout table, the number of blocks</comment>
        <translation>Blöcke</translation>
    </message>
    <message>
        <source>Layout</source>
        <comment>info: the heading of the layout table</comment>
        <translation>Aufteilung</translation>
    </message>
    <message>
        <source>Update and reset are refused.</source>
        <comment>info: after the layout&apos;s damage</comment>
        <translation>Aktualisieren und Zurücksetzen werden verweigert.</translation>
    </message>
    <message>
        <source>the drive refused raw mode (the vendor command that opens its sectors): not a Pellix disk, or its firmware does not answer as one</source>
        <translation>das Laufwerk hat den Rohmodus verweigert (den Herstellerbefehl, der seine Sektoren öffnet): kein Pellix-Laufwerk, oder seine Firmware antwortet nicht wie eines</translation>
    </message>
    <message>
        <source>is a folder, not a disk image</source>
        <comment>after a file&apos;s name</comment>
        <translation>ist ein Ordner, kein Laufwerksabbild</translation>
    </message>
    <message>
        <source>cannot be opened for reading and writing: %1</source>
        <comment>after a file&apos;s name; %1 is the system&apos;s reason</comment>
        <translation>lässt sich nicht zum Lesen und Schreiben öffnen: %1</translation>
    </message>
    <message>
        <source>Serving %1 as a USB 2.0 disk, serial number %2 (usbredir)</source>
        <translation>%1 wird als USB-2.0-Laufwerk bereitgestellt, Seriennummer %2 (usbredir)</translation>
    </message>
    <message>
        <source>Stopped after %1 connection(s)</source>
        <translation>Beendet nach %1 Verbindung(en)</translation>
    </message>
    <message>
        <source>cannot listen on %1: %2</source>
        <translation>auf %1 kann nicht gelauscht werden: %2</translation>
    </message>
    <message>
        <source>not an IPv4 or IPv6 address</source>
        <translation>keine IPv4- oder IPv6-Adresse</translation>
    </message>
    <message>
        <source>no secret to authenticate initiators with</source>
        <translation>kein Geheimnis, mit dem sich Initiatoren anmelden könnten</translation>
    </message>
    <message>
        <source>warning: %1 is not a loopback address: CHAP keeps the drive to those who have the secret, but nothing on the wire is encrypted</source>
        <translation>Warnung: %1 ist keine Loopback-Adresse: CHAP hält das Laufwerk denen vor, die das Geheimnis haben, aber nichts auf der Leitung ist verschlüsselt</translation>
    </message>
    <message>
        <source>Serving %1 as %2, logical unit 0</source>
        <translation>%1 wird als %2 bereitgestellt, logische Einheit 0</translation>
    </message>
    <message>
        <source>CHAP user %1, secret in %2 (yours alone; a new one each run, removed when serving stops)</source>
        <translation>CHAP-Benutzer %1, Geheimnis in %2 (nur für Sie; bei jedem Lauf neu, entfernt, wenn die Bereitstellung endet)</translation>
    </message>
    <message>
        <source>Serve a disk image as an emulated Pellix drive</source>
        <translation>Ein Laufwerksabbild als emuliertes Pellix-Laufwerk bereitstellen</translation>
    </message>
    <message>
        <source>Serve IMAGE as an iSCSI target (logical unit 0), or with --usb as a USB 2.0 mass-storage device over usbredir (QEMU&apos;s usb-redir), until interrupted</source>
        <translation>IMAGE als iSCSI-Ziel (logische Einheit 0) bereitstellen, oder mit --usb als USB-2.0-Massenspeicher über usbredir (QEMUs usb-redir), bis zur Unterbrechung</translation>
    </message>
    <message>
        <source>Disk image file (see pellixctl image create)</source>
        <translation>Laufwerksabbild-Datei (siehe pellixctl image create)</translation>
    </message>
    <message>
        <source>iSCSI: address and port to listen on; PORT 0 picks a free one (default 127.0.0.1:3260)</source>
        <translation>iSCSI: Adresse und Port zum Lauschen; PORT 0 wählt einen freien (Vorgabe 127.0.0.1:3260)</translation>
    </message>
    <message>
        <source>iSCSI: where this run&apos;s CHAP secret is written, mode 0600 (default IMAGE.chap-secret); initiators log in as user pellix with it</source>
        <translation>iSCSI: wohin das CHAP-Geheimnis dieses Laufs geschrieben wird, Modus 0600 (Vorgabe IMAGE.chap-secret); Initiatoren melden sich damit als Benutzer pellix an</translation>
    </message>
    <message>
        <source>A USB 2.0 high-speed disk (Bulk-Only Transport) for QEMU&apos;s usb-redir device instead of an iSCSI target, on a Unix socket of your own</source>
        <translation>Ein USB-2.0-High-Speed-Laufwerk (Bulk-Only Transport) für QEMUs usb-redir-Gerät statt eines iSCSI-Ziels, auf einem Unix-Socket nur für Sie</translation>
    </message>
    <message>
        <source>With --usb: the USB serial number, the disk&apos;s unique ID (default PLXUSB0001)</source>
        <translation>Mit --usb: die USB-Seriennummer, die eindeutige ID des Laufwerks (Vorgabe PLXUSB0001)</translation>
    </message>
    <message>
        <source>Only you (and root) reach the drive: iSCSI initiators must log in with CHAP, user pellix and the secret in the secret file; the USB socket (printed on start) is yours alone. The image is locked against other programs while it is served. PELLIX_EMULATE_FAULTS and PELLIX_EMULATE_RATE apply to the served drive (see pellixctl(1)); the USB device&apos;s block limits carry max-transfer (default 120 KiB, as usb-storage allows at high speed).</source>
        <translation>Nur Sie (und root) erreichen das Laufwerk: iSCSI-Initiatoren müssen sich mit CHAP anmelden, Benutzer pellix und das Geheimnis in der Geheimnisdatei; der USB-Socket (beim Start ausgegeben) gehört nur Ihnen. Das Abbild ist gegen andere Programme gesperrt, solange es bereitgestellt wird. PELLIX_EMULATE_FAULTS und PELLIX_EMULATE_RATE gelten für das bereitgestellte Laufwerk (siehe pellixctl(1)); die Blockgrenzen des USB-Geräts tragen max-transfer (Vorgabe 120 KiB, wie usb-storage es bei High Speed erlaubt).</translation>
    </message>
    <message>
        <source>done</source>
        <translation>fertig</translation>
    </message>
    <message>
        <source>the size is below the smallest disk (64M)</source>
        <translation>die Größe liegt unter dem kleinsten Laufwerk (64M)</translation>
    </message>
    <message>
        <source>the size is above 2T, the most a DOS partition table can address</source>
        <translation>die Größe liegt über 2T, dem Höchsten, was eine DOS-Partitionstabelle adressieren kann</translation>
    </message>
    <message>
        <source>the size is not a whole number of 512-byte blocks</source>
        <translation>die Größe ist keine ganze Zahl von 512-Byte-Blöcken</translation>
    </message>
    <message>
        <source>the device name is longer than 64 bytes</source>
        <translation>der Gerätename ist länger als 64 Bytes</translation>
    </message>
    <message>
        <source>the device name holds a zero byte</source>
        <translation>der Gerätename enthält ein Null-Byte</translation>
    </message>
    <message>
        <source>the MAC address has more than 48 bits</source>
        <translation>die MAC-Adresse hat mehr als 48 Bits</translation>
    </message>
    <message>
        <source>a user name is empty</source>
        <translation>ein Benutzername ist leer</translation>
    </message>
    <message>
        <source>a user name is longer than 64 bytes</source>
        <translation>ein Benutzername ist länger als 64 Bytes</translation>
    </message>
    <message>
        <source>a password is longer than 63 bytes</source>
        <translation>ein Passwort ist länger als 63 Bytes</translation>
    </message>
    <message>
        <source>a user name or password holds a zero byte</source>
        <translation>ein Benutzername oder Passwort enthält ein Null-Byte</translation>
    </message>
    <message>
        <source>two users have the same name</source>
        <translation>zwei Benutzer haben denselben Namen</translation>
    </message>
    <message>
        <source>there are more users than the user database holds (%1)</source>
        <translation>es sind mehr Benutzer, als die Benutzerdatenbank fasst (%1)</translation>
    </message>
    <message>
        <source>there are more than ten DNS servers</source>
        <translation>es sind mehr als zehn DNS-Server</translation>
    </message>
    <message>
        <source>the file exists already (add --force to replace it)</source>
        <translation>die Datei existiert bereits (--force ersetzt sie)</translation>
    </message>
    <message>
        <source>the file cannot be created there</source>
        <translation>die Datei kann dort nicht angelegt werden</translation>
    </message>
    <message>
        <source>the image could not be written (is the disk full?)</source>
        <translation>das Abbild konnte nicht geschrieben werden (ist der Datenträger voll?)</translation>
    </message>
    <message>
        <source>the image could not be made</source>
        <translation>das Abbild konnte nicht erstellt werden</translation>
    </message>
    <message>
        <source>the device name is empty</source>
        <translation>der Gerätename ist leer</translation>
    </message>
    <message>
        <source>version 15.15 is the mark of an unknown version; choose another</source>
        <translation>Version 15.15 kennzeichnet eine unbekannte Version; wählen Sie eine andere</translation>
    </message>
    <message>
        <source>Created %1: %2 bytes, device name &quot;%3&quot;, MAC %4, version %5, %6 user</source>
        <comment>image create</comment>
        <translation>%1 erstellt: %2 Bytes, Gerätename &quot;%3&quot;, MAC %4, Version %5, %6 Benutzer</translation>
    </message>
    <message>
        <source>Created %1: %2 bytes, device name &quot;%3&quot;, MAC %4, version %5, %6 users</source>
        <comment>image create</comment>
        <translation>%1 erstellt: %2 Bytes, Gerätename &quot;%3&quot;, MAC %4, Version %5, %6 Benutzer</translation>
    </message>
    <message>
        <source>Disk images with the Pellix layout</source>
        <translation>Laufwerksabbilder mit der Pellix-Aufteilung</translation>
    </message>
    <message>
        <source>Make a fresh factory disk image</source>
        <translation>Ein frisches Laufwerksabbild im Werkszustand erstellen</translation>
    </message>
    <message>
        <source>The image file to make</source>
        <translation>Die zu erstellende Abbilddatei</translation>
    </message>
    <message>
        <source>Size in bytes, or with K, M or G (default 64M)</source>
        <translation>Größe in Bytes, oder mit K, M oder G (Vorgabe 64M)</translation>
    </message>
    <message>
        <source>Device name (default Pellix)</source>
        <translation>Gerätename (Vorgabe Pellix)</translation>
    </message>
    <message>
        <source>MAC address (default: a random locally administered one)</source>
        <translation>MAC-Adresse (Vorgabe: eine zufällige, lokal verwaltete)</translation>
    </message>
    <message>
        <source>Firmware version (default 1.0)</source>
        <translation>Firmware-Version (Vorgabe 1.0)</translation>
    </message>
    <message>
        <source>A user (repeatable); a final :ro makes the user read-only</source>
        <translation>Ein Benutzer (wiederholbar); ein abschließendes :ro macht ihn schreibgeschützt</translation>
    </message>
    <message>
        <source>Index from list, device name, disk name or MAC address (may be left out with one disk attached)</source>
        <translation>Index aus list, Gerätename, Laufwerksname oder MAC-Adresse (kann bei einem angeschlossenen Laufwerk entfallen)</translation>
    </message>
    <message>
        <source>Go ahead without asking (needed in scripts)</source>
        <translation>Ohne Nachfrage fortfahren (in Skripten nötig)</translation>
    </message>
    <message>
        <source>--version 15.15 means &quot;no version&quot;: the updater refuses such a package</source>
        <translation>--version 15.15 bedeutet &quot;keine Version&quot;: die Aktualisierung verweigert ein solches Paket</translation>
    </message>
    <message>
        <source>--attribute %1: expected NAME=VALUE, NAME of ASCII letters, digits and . _ : -</source>
        <translation>--attribute %1: erwartet NAME=WERT, NAME aus ASCII-Buchstaben, Ziffern und . _ : -</translation>
    </message>
    <message>
        <source>--attribute %1: the value must be printable ASCII (the updater reads it byte by byte, other text would come back changed)</source>
        <translation>--attribute %1: der Wert muss druckbares ASCII sein (die Aktualisierung liest ihn Byte für Byte, anderer Text käme verändert zurück)</translation>
    </message>
    <message>
        <source>--attribute %1 is given twice</source>
        <translation>--attribute %1 ist doppelt angegeben</translation>
    </message>
    <message>
        <source>image tag %1 is given twice (the updater would use only the first)</source>
        <translation>Abbild-Tag %1 ist doppelt angegeben (die Aktualisierung würde nur das erste verwenden)</translation>
    </message>
    <message>
        <source>image %1: cannot read %2: %3</source>
        <comment>%1 is an image&apos;s tag, %2 a file, %3 the system&apos;s reason</comment>
        <translation>Abbild %1: %2 kann nicht gelesen werden: %3</translation>
    </message>
    <message>
        <source>--level must be from %1 to %2</source>
        <translation>--level muss zwischen %1 und %2 liegen</translation>
    </message>
    <message>
        <source>cannot create %1: %2</source>
        <translation>%1 kann nicht erstellt werden: %2</translation>
    </message>
    <message>
        <source>image %1 from %2: %3</source>
        <comment>%1 is an image&apos;s tag, %2 a file</comment>
        <translation>Abbild %1 aus %2: %3</translation>
    </message>
    <message>
        <source>cannot finish %1: %2</source>
        <translation>%1 kann nicht abgeschlossen werden: %2</translation>
    </message>
    <message>
        <source>created %1: version %2, flags %3, %4 image</source>
        <comment>package create</comment>
        <translation>%1 erstellt: Version %2, Flags %3, %4 Abbild</translation>
    </message>
    <message>
        <source>created %1: version %2, flags %3, %4 images</source>
        <comment>package create</comment>
        <translation>%1 erstellt: Version %2, Flags %3, %4 Abbilder</translation>
    </message>
    <message>
        <source>%1: image %2: cannot open its stream: %3</source>
        <comment>%1 is a package file, %2 an image&apos;s tag</comment>
        <translation>%1: Abbild %2: sein Datenstrom lässt sich nicht öffnen: %3</translation>
    </message>
    <message>
        <source>Package</source>
        <comment>package inspect: a label</comment>
        <translation>Paket</translation>
    </message>
    <message>
        <source>Version</source>
        <comment>package inspect: a label</comment>
        <translation>Version</translation>
    </message>
    <message>
        <source>Flags</source>
        <comment>package inspect: a label</comment>
        <translation>Flags</translation>
    </message>
    <message>
        <source>Signature</source>
        <comment>package inspect: a label</comment>
        <translation>Signatur</translation>
    </message>
    <message>
        <source>Table of contents</source>
        <comment>package inspect: a label</comment>
        <translation>Inhaltsverzeichnis</translation>
    </message>
    <message>
        <source>Attributes</source>
        <comment>package inspect: a label</comment>
        <translation>Attribute</translation>
    </message>
    <message>
        <source>Images</source>
        <comment>package inspect: a label</comment>
        <translation>Abbilder</translation>
    </message>
    <message>
        <source>none</source>
        <comment>package inspect: no attributes, no images</comment>
        <translation>keine</translation>
    </message>
    <message>
        <source>%1 bytes at offset %2</source>
        <comment>package inspect: the table of contents</comment>
        <translation>%1 Bytes ab Offset %2</translation>
    </message>
    <message>
        <source>TAG</source>
        <comment>package inspect: a column heading</comment>
        <translation>TAG</translation>
    </message>
    <message>
        <source>NAME</source>
        <comment>package inspect: a column heading, the file name</comment>
        <translation>NAME</translation>
    </message>
    <message>
        <source>VERSION</source>
        <comment>package inspect: a column heading</comment>
        <translation>VERSION</translation>
    </message>
    <message>
        <source>OFFSET</source>
        <comment>package inspect: a column heading</comment>
        <translation>OFFSET</translation>
    </message>
    <message>
        <source>SIZE</source>
        <comment>package inspect: a column heading</comment>
        <translation>GRÖSSE</translation>
    </message>
    <message>
        <source>STORED</source>
        <comment>package inspect: a column heading, the compressed size</comment>
        <translation>GESPEICHERT</translation>
    </message>
    <message>
        <source>unreadable</source>
        <comment>package inspect: a stream</comment>
        <translation>nicht lesbar</translation>
    </message>
    <message>
        <source>(tag repeated: not used)</source>
        <comment>package inspect: an image</comment>
        <translation>(Tag wiederholt: nicht verwendet)</translation>
    </message>
    <message>
        <source>signature: %1</source>
        <comment>package verify</comment>
        <translation>Signatur: %1</translation>
    </message>
    <message>
        <source>%1: the package has no version (missing, or reads as 255): the updater refuses it</source>
        <translation>%1: das Paket hat keine Version (fehlt, oder liest sich als 255): die Aktualisierung verweigert es</translation>
    </message>
    <message>
        <source>%1: image %2</source>
        <comment>%1 is a package file, %2 an image&apos;s tag</comment>
        <translation>%1: Abbild %2</translation>
    </message>
    <message>
        <source>warning: %1 repeats a tag; the updater uses only the first image with it</source>
        <comment>%1 names an image</comment>
        <translation>Warnung: %1 wiederholt ein Tag; die Aktualisierung verwendet nur das erste Abbild damit</translation>
    </message>
    <message>
        <source>cannot open its stream at offset %1: %2</source>
        <translation>sein Datenstrom bei Offset %1 lässt sich nicht öffnen: %2</translation>
    </message>
    <message>
        <source>its entry records a size of %1 bytes but its stream holds %2</source>
        <translation>sein Eintrag verzeichnet eine Größe von %1 Bytes, aber sein Datenstrom enthält %2</translation>
    </message>
    <message>
        <source>%1: %2 bytes in %3 chunk, version %4: ok</source>
        <comment>package verify: an image</comment>
        <translation>%1: %2 Bytes in %3 Block, Version %4: in Ordnung</translation>
    </message>
    <message>
        <source>%1: %2 bytes in %3 chunks, version %4: ok</source>
        <comment>package verify: an image</comment>
        <translation>%1: %2 Bytes in %3 Blöcken, Version %4: in Ordnung</translation>
    </message>
    <message>
        <source>%1: damaged: %2 problem found</source>
        <comment>package verify</comment>
        <translation>%1: beschädigt: %2 Problem gefunden</translation>
    </message>
    <message>
        <source>%1: damaged: %2 problems found</source>
        <comment>package verify</comment>
        <translation>%1: beschädigt: %2 Probleme gefunden</translation>
    </message>
    <message>
        <source>%1: verified: version %2, %3 image</source>
        <comment>package verify</comment>
        <translation>%1: geprüft: Version %2, %3 Abbild</translation>
    </message>
    <message>
        <source>%1: verified: version %2, %3 images</source>
        <comment>package verify</comment>
        <translation>%1: geprüft: Version %2, %3 Abbilder</translation>
    </message>
    <message>
        <source>Passphrase for %1: </source>
        <translation>Passphrase für %1: </translation>
    </message>
    <message>
        <source>the key %1 is encrypted and no right passphrase was given (it is asked for on a terminal)</source>
        <translation>der Schlüssel %1 ist verschlüsselt und es wurde keine richtige Passphrase angegeben (sie wird an einem Terminal erfragt)</translation>
    </message>
    <message>
        <source>cannot read a PEM private key from %1</source>
        <translation>aus %1 kann kein privater PEM-Schlüssel gelesen werden</translation>
    </message>
    <message>
        <source>cannot read a PEM certificate from %1</source>
        <translation>aus %1 kann kein PEM-Zertifikat gelesen werden</translation>
    </message>
    <message>
        <source>the key %1 does not belong to the certificate %2</source>
        <translation>der Schlüssel %1 gehört nicht zum Zertifikat %2</translation>
    </message>
    <message>
        <source>cannot read %1 to its end</source>
        <translation>%1 kann nicht bis zum Ende gelesen werden</translation>
    </message>
    <message>
        <source>the signature could not be made</source>
        <translation>die Signatur konnte nicht erstellt werden</translation>
    </message>
    <message>
        <source>signed %1: %2 (%3 bytes) by %4, SHA-256 %5</source>
        <comment>package sign: the package, the signature file</comment>
        <translation>%1 signiert: %2 (%3 Bytes) von %4, SHA-256 %5</translation>
    </message>
    <message>
        <source>warning: the updater will refuse this signature: %1</source>
        <translation>Warnung: die Aktualisierung wird diese Signatur verweigern: %1</translation>
    </message>
    <message>
        <source>warning: %1: %2</source>
        <comment>a file, then what is wrong with it</comment>
        <translation>Warnung: %1: %2</translation>
    </message>
    <message>
        <source>extracted %1: %2 bytes to %3</source>
        <comment>package extract: an image&apos;s tag, a file</comment>
        <translation>%1 entpackt: %2 Bytes nach %3</translation>
    </message>
    <message>
        <source>Build, inspect, verify and unpack update packages</source>
        <translation>Aktualisierungspakete erstellen, ansehen, prüfen und entpacken</translation>
    </message>
    <message>
        <source>Build an update package from image files</source>
        <translation>Ein Aktualisierungspaket aus Abbilddateien erstellen</translation>
    </message>
    <message>
        <source>Package file to write</source>
        <translation>Zu schreibende Paketdatei</translation>
    </message>
    <message>
        <source>Package version</source>
        <translation>Paketversion</translation>
    </message>
    <message>
        <source>Package flags, decimal or 0x-hex (default 0)</source>
        <translation>Paket-Flags, dezimal oder 0x-hexadezimal (Vorgabe 0)</translation>
    </message>
    <message>
        <source>Compression, 1 (fastest) to 12 (smallest), as libdeflate-gzip counts; every level makes packages every updater reads (default %1)</source>
        <translation>Kompression, 1 (am schnellsten) bis 12 (am kleinsten), wie libdeflate-gzip zählt; jede Stufe ergibt Pakete, die jede Aktualisierung liest (Vorgabe %1)</translation>
    </message>
    <message>
        <source>Package attribute (repeatable)</source>
        <translation>Paketattribut (wiederholbar)</translation>
    </message>
    <message>
        <source>Images: tag, file, and a version (default: the package&apos;s)</source>
        <translation>Abbilder: Tag, Datei und eine Version (Vorgabe: die des Pakets)</translation>
    </message>
    <message>
        <source>Package file</source>
        <translation>Paketdatei</translation>
    </message>
    <message>
        <source>Check a package&apos;s signature and read and check every image stream</source>
        <translation>Die Signatur eines Pakets prüfen und jeden Abbild-Datenstrom lesen und prüfen</translation>
    </message>
    <message>
        <source>Exit status: 0 verified, 1 damaged or unreadable, 2 usage error, 8 the signature was refused (invalid, or absent where required).</source>
        <translation>Exit-Status: 0 geprüft, 1 beschädigt oder nicht lesbar, 2 Bedienfehler, 8 die Signatur wurde verweigert (ungültig, oder fehlend, wo sie verlangt ist).</translation>
    </message>
    <message>
        <source>Write a detached signature (CMS, DER) of a package with a code-signing key and certificate</source>
        <translation>Eine abgetrennte Signatur (CMS, DER) eines Pakets mit einem Code-Signing-Schlüssel und -Zertifikat schreiben</translation>
    </message>
    <message>
        <source>Private key (PEM); asked for its passphrase on a terminal</source>
        <translation>Privater Schlüssel (PEM); seine Passphrase wird an einem Terminal erfragt</translation>
    </message>
    <message>
        <source>Signing certificate (PEM), optionally followed by its issuing CAs</source>
        <translation>Signaturzertifikat (PEM), optional gefolgt von seinen ausstellenden CAs</translation>
    </message>
    <message>
        <source>Signature file (default: FILE.p7s)</source>
        <translation>Signaturdatei (Vorgabe: FILE.p7s)</translation>
    </message>
    <message>
        <source>Write one image of a package to a file</source>
        <translation>Ein Abbild eines Pakets in eine Datei schreiben</translation>
    </message>
    <message>
        <source>Tag of the image (case-sensitive)</source>
        <translation>Tag des Abbilds (Groß-/Kleinschreibung beachten)</translation>
    </message>
    <message>
        <source>File to write the image to</source>
        <translation>Datei, in die das Abbild geschrieben wird</translation>
    </message>
    <message>
        <source>chunk %1 of %2 (index %3, at file offset %4)</source>
        <translation>Block %1 von %2 (Index %3, bei Datei-Offset %4)</translation>
    </message>
    <message>
        <source>stream at file offset %1</source>
        <translation>Datenstrom bei Datei-Offset %1</translation>
    </message>
    <message>
        <source>Write the system areas of a backup back to its disk (never the data partition)</source>
        <translation>Die Systembereiche einer Sicherung auf ihr Laufwerk zurückschreiben (nie die Datenpartition)</translation>
    </message>
    <message>
        <source>The backup image (FILE.json must lie beside it)</source>
        <translation>Das Sicherungsabbild (FILE.json muss daneben liegen)</translation>
    </message>
    <message>
        <source>Write a backup whose MAC address or unique ID differs from the disk&apos;s, or onto a disk whose layout cannot be read</source>
        <translation>Eine Sicherung schreiben, deren MAC-Adresse oder eindeutige ID von der des Laufwerks abweicht, oder auf ein Laufwerk, dessen Aufteilung nicht lesbar ist</translation>
    </message>
    <message>
        <source>The backup must be whole (its description present, its bytes those that were copied), of a disk of the same size and layout, and its layout must pass the layout check. Every chunk written is read back and compared. The data partition is never written, even with --force: where it lies is read from the disk&apos;s own partition table, never from the backup. Where the administrator requires signatures (RequireSignature=true), no byte reaches a firmware partition (kernel, root file system, ConfLog, LogOn) unless a trusted signer vouched for it: each is written only where the backup holds the image of the package given with --package, which must verify; the others are left as they are.

Exit status:
  0  success
  1  writing failed part way (run the restore again)
  2  usage error (also: no --yes while standard input is not a terminal)
  3  a question was declined; nothing was changed
  4  no disk attached, or DISK names none or several
  5  the package given with --package is missing or unreadable
  7  the disk is busy: another program is updating it, or its lock cannot be taken
  8  the package&apos;s signature was refused
  9  the backup was refused: incomplete, damaged, of another disk, its layout is damaged, or it would write into the disk&apos;s data partition; nothing was written
  11 the disk could not be opened
</source>
        <translation>Die Sicherung muss vollständig sein (ihre Beschreibung vorhanden, ihre Bytes die kopierten), von einem Laufwerk gleicher Größe und Aufteilung, und ihre Aufteilung muss die Prüfung der Aufteilung bestehen. Jeder geschriebene Block wird zurückgelesen und verglichen. Die Datenpartition wird nie geschrieben, auch nicht mit --force: wo sie liegt, wird aus der eigenen Partitionstabelle des Laufwerks gelesen, nie aus der Sicherung. Wo der Administrator Signaturen verlangt (RequireSignature=true), erreicht kein Byte eine Firmware-Partition (Kernel, Root-Dateisystem, ConfLog, LogOn), für das kein vertrauenswürdiger Unterzeichner bürgt: jede wird nur geschrieben, wo die Sicherung das Abbild des mit --package angegebenen Pakets enthält, das sich prüfen lassen muss; die anderen bleiben, wie sie sind.

Exit-Status:
  0  Erfolg
  1  das Schreiben ist mittendrin fehlgeschlagen (führen Sie die Wiederherstellung erneut aus)
  2  Bedienfehler (auch: kein --yes, während die Standardeingabe kein Terminal ist)
  3  eine Frage wurde verneint; nichts wurde verändert
  4  kein Laufwerk angeschlossen, oder DISK bezeichnet keines oder mehrere
  5  das mit --package angegebene Paket fehlt oder ist nicht lesbar
  7  das Laufwerk ist belegt: ein anderes Programm aktualisiert es, oder seine Sperre kann nicht gesetzt werden
  8  die Signatur des Pakets wurde verweigert
  9  die Sicherung wurde verweigert: unvollständig, beschädigt, von einem anderen Laufwerk, ihre Aufteilung ist beschädigt, oder sie würde in die Datenpartition des Laufwerks schreiben; nichts wurde geschrieben
  11 das Laufwerk konnte nicht geöffnet werden
</translation>
    </message>
    <message>
        <source>Folder of trusted certificates (PEM) for the package&apos;s signature, instead of /etc/pellix-updater/trusted and ~/.config/pellix-updater/trusted (repeatable)</source>
        <translation>Ordner vertrauenswürdiger Zertifikate (PEM) für die Signatur des Pakets, statt /etc/pellix-updater/trusted und ~/.config/pellix-updater/trusted (wiederholbar)</translation>
    </message>
    <message>
        <source>Refuse a package without a valid signature</source>
        <translation>Ein Paket ohne gültige Signatur verweigern</translation>
    </message>
    <message>
        <source>Update every attached disk the package would change, all at the same time</source>
        <translation>Jedes angeschlossene Laufwerk, das das Paket ändern würde, aktualisieren, alle zugleich</translation>
    </message>
    <message>
        <source>Update these disks at the same time: names as DISK takes them, separated by commas</source>
        <translation>Diese Laufwerke zugleich aktualisieren: Namen, wie DISK sie nimmt, durch Kommas getrennt</translation>
    </message>
    <message>
        <source>With --all or --disks: write at most N disks at once (default: all)</source>
        <translation>Mit --all oder --disks: höchstens N Laufwerke gleichzeitig schreiben (Vorgabe: alle)</translation>
    </message>
    <message>
        <source>  With --all or --disks: 0 when every chosen disk ended well (updated, or left as it
         was because the package would not change it), otherwise the status of the
         first disk in the list&apos;s order that did not, named on the last line.
</source>
        <translation>  Mit --all oder --disks: 0, wenn jedes gewählte Laufwerk gut geendet hat (aktualisiert,
         oder belassen, weil das Paket es nicht ändern würde), sonst der Status des
         ersten Laufwerks in der Reihenfolge der Liste, bei dem nicht, in der letzten Zeile genannt.
</translation>
    </message>
    <message>
        <source>         11 disk did not open or its layout is damaged (nothing written),
         12 version not recorded, 13 &quot;LinuxKernel&quot;,
         14 &quot;RootFS&quot;, 15 &quot;LogOn&quot; failed
</source>
        <translation>         11 Laufwerk ließ sich nicht öffnen oder seine Aufteilung ist beschädigt (nichts geschrieben),
         12 Version nicht verzeichnet, 13 &quot;LinuxKernel&quot;,
         14 &quot;RootFS&quot;, 15 &quot;LogOn&quot; fehlgeschlagen
</translation>
    </message>
    <message>
        <source>         11 disk did not open or its layout is damaged (nothing written),
         12 users list, 13 network settings,
         14 device name, 15 &quot;ConfLog&quot; failed
</source>
        <translation>         11 Laufwerk ließ sich nicht öffnen oder seine Aufteilung ist beschädigt (nichts geschrieben),
         12 Benutzerliste, 13 Netzwerkeinstellungen,
         14 Gerätename, 15 &quot;ConfLog&quot; fehlgeschlagen
</translation>
    </message>
    <message>
        <source>Update package (default: pellixupdate.cab or .pellixupdate.cab in the working directory)</source>
        <translation>Aktualisierungspaket (Vorgabe: pellixupdate.cab oder .pellixupdate.cab im Arbeitsverzeichnis)</translation>
    </message>
    <message>
        <source>Write the package&apos;s firmware to a disk (asks first; make a backup before)</source>
        <translation>Die Firmware des Pakets auf ein Laufwerk schreiben (fragt vorher; machen Sie zuvor eine Sicherung)</translation>
    </message>
    <message>
        <source>Write every image whatever its version (a downgrade always does)</source>
        <translation>Jedes Abbild unabhängig von seiner Version schreiben (ein Downgrade tut das immer)</translation>
    </message>
    <message>
        <source>Reset a disk&apos;s settings to factory default: users, network, name, ConfLog</source>
        <translation>Die Einstellungen eines Laufwerks auf Werkseinstellungen zurücksetzen: Benutzer, Netzwerk, Name, ConfLog</translation>
    </message>
    <message>
        <source>valid: %1</source>
        <comment>a package&apos;s signature; %1 names the signer</comment>
        <translation>gültig: %1</translation>
    </message>
    <message>
        <source>none: unsigned package</source>
        <comment>a package&apos;s signature</comment>
        <translation>keine: unsigniertes Paket</translation>
    </message>
    <message>
        <source>INVALID: %1 (signer: %2)</source>
        <comment>a package&apos;s signature; %1 is why, %2 names the signer</comment>
        <translation>UNGÜLTIG: %1 (Unterzeichner: %2)</translation>
    </message>
    <message>
        <source>INVALID: %1</source>
        <comment>a package&apos;s signature; %1 is why</comment>
        <translation>UNGÜLTIG: %1</translation>
    </message>
    <message>
        <source>PELLIX_SERVE_LOGIN_TIMEOUT_MS=%1 is not a number of milliseconds from 1 to 600000</source>
        <translation>PELLIX_SERVE_LOGIN_TIMEOUT_MS=%1 ist keine Zahl von Millisekunden zwischen 1 und 600000</translation>
    </message>
    <message>
        <source>%1 is for the iSCSI front: --usb listens on a Unix socket of your own</source>
        <translation>%1 gilt für die iSCSI-Seite: --usb lauscht auf einem Unix-Socket nur für Sie</translation>
    </message>
    <message>
        <source>--listen %1 is not ADDRESS:PORT (for example 127.0.0.1:3260)</source>
        <translation>--listen %1 ist nicht ADRESSE:PORT (zum Beispiel 127.0.0.1:3260)</translation>
    </message>
    <message>
        <source>--serial %1 is not 1 to 126 printable ASCII characters without blanks</source>
        <translation>--serial %1 sind nicht 1 bis 126 druckbare ASCII-Zeichen ohne Leerzeichen</translation>
    </message>
    <message>
        <source>cannot serve %1: %2</source>
        <translation>%1 kann nicht bereitgestellt werden: %2</translation>
    </message>
    <message>
        <source>not a disk image file</source>
        <translation>keine Laufwerksabbild-Datei</translation>
    </message>
    <message>
        <source>cannot serve %1: it cannot be locked against other programs</source>
        <translation>%1 kann nicht bereitgestellt werden: es lässt sich nicht gegen andere Programme sperren</translation>
    </message>
    <message>
        <source>cannot make a private folder for the USB socket: XDG_RUNTIME_DIR, TMPDIR and /tmp each belong to another user or may be changed by others</source>
        <translation>für den USB-Socket kann kein privater Ordner angelegt werden: XDG_RUNTIME_DIR, TMPDIR und /tmp gehören jeweils einem anderen Benutzer oder können von anderen geändert werden</translation>
    </message>
    <message>
        <source>cannot write the secret to %1: its folder belongs to another user or may be changed by others (give --secret-file in a folder of yours)</source>
        <translation>das Geheimnis kann nicht nach %1 geschrieben werden: sein Ordner gehört einem anderen Benutzer oder kann von anderen geändert werden (geben Sie --secret-file in einem eigenen Ordner an)</translation>
    </message>
    <message>
        <source>its folder belongs to another user or may be changed by others</source>
        <translation>sein Ordner gehört einem anderen Benutzer oder kann von anderen geändert werden</translation>
    </message>
    <message>
        <source>cannot make a private folder for the USB socket: %1</source>
        <translation>für den USB-Socket kann kein privater Ordner angelegt werden: %1</translation>
    </message>
    <message>
        <source>cannot make a secret: %1</source>
        <translation>es kann kein Geheimnis erzeugt werden: %1</translation>
    </message>
    <message>
        <source>cannot write the secret to %1: %2 (it is not a file of yours; remove it or give --secret-file)</source>
        <translation>das Geheimnis kann nicht nach %1 geschrieben werden: %2 (es ist keine Datei von Ihnen; entfernen Sie sie oder geben Sie --secret-file an)</translation>
    </message>
    <message>
        <source>cannot write the secret to %1: %2</source>
        <translation>das Geheimnis kann nicht nach %1 geschrieben werden: %2</translation>
    </message>
    <message>
        <source>cannot watch for signals: %1</source>
        <translation>Signale können nicht überwacht werden: %1</translation>
    </message>
    <message>
        <source>the path is too long for a Unix socket</source>
        <translation>der Pfad ist zu lang für einen Unix-Socket</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <translation>%1 ist ein Ordner</translation>
    </message>
    <message>
        <source>cannot create a file in %1: %2</source>
        <translation>in %1 kann keine Datei angelegt werden: %2</translation>
    </message>
    <message>
        <source>writing %1 failed: %2</source>
        <translation>das Schreiben von %1 ist fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>writing %1 failed: the file is not open</source>
        <translation>das Schreiben von %1 ist fehlgeschlagen: die Datei ist nicht geöffnet</translation>
    </message>
    <message>
        <source>cannot put the file in place as %1: %2</source>
        <translation>die Datei kann nicht als %1 an ihren Platz gelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 exists</source>
        <translation>%1 existiert</translation>
    </message>
    <message>
        <source>--attribute %1: %2</source>
        <translation>--attribute %1: %2</translation>
    </message>
    <message>
        <source>version %1 is not MAJOR.MINOR (for example 1.2)</source>
        <translation>Version %1 ist nicht MAJOR.MINOR (zum Beispiel 1.2)</translation>
    </message>
    <message>
        <source>version %1 is out of range: major and minor go from 0 to 15</source>
        <translation>Version %1 liegt außerhalb des Bereichs: Haupt- und Nebenversion gehen von 0 bis 15</translation>
    </message>
    <message>
        <source>size %1 is not N[K|M|G] (for example 64M or 1G)</source>
        <translation>Größe %1 ist nicht N[K|M|G] (zum Beispiel 64M oder 1G)</translation>
    </message>
    <message>
        <source>MAC address %1 is not six hexadecimal pairs like 02:00:00:12:34:56</source>
        <translation>MAC-Adresse %1 sind nicht sechs hexadezimale Paare wie 02:00:00:12:34:56</translation>
    </message>
    <message>
        <source>MAC address %1 is a multicast address, not one a disk can own</source>
        <translation>MAC-Adresse %1 ist eine Multicast-Adresse, keine, die ein Laufwerk haben kann</translation>
    </message>
    <message>
        <source>user %1 is not NAME:PASSWORD[:ro]</source>
        <translation>Benutzer %1 ist nicht NAME:PASSWORT[:ro]</translation>
    </message>
    <message>
        <source>image %1 is not TAG=FILE[@MAJOR.MINOR]</source>
        <translation>Abbild %1 ist nicht TAG=FILE[@MAJOR.MINOR]</translation>
    </message>
    <message>
        <source>image tag %1 must be printable ASCII (the updater reads tags byte by byte)</source>
        <translation>Abbild-Tag %1 muss druckbares ASCII sein (die Aktualisierung liest Tags Byte für Byte)</translation>
    </message>
    <message>
        <source>image %1: %2</source>
        <comment>an image&apos;s tag, then what is wrong with it</comment>
        <translation>Abbild %1: %2</translation>
    </message>
    <message>
        <source>image %1: version 15.15 means &quot;no version&quot;; the updater would skip the image</source>
        <translation>Abbild %1: Version 15.15 bedeutet &quot;keine Version&quot;; die Aktualisierung würde das Abbild überspringen</translation>
    </message>
    <message>
        <source>image %1 names no file</source>
        <translation>Abbild %1 nennt keine Datei</translation>
    </message>
    <message>
        <source>cannot watch for SIGINT and SIGTERM</source>
        <translation>SIGINT und SIGTERM können nicht überwacht werden</translation>
    </message>
    <message>
        <source>cannot watch: this system does not announce disks coming and going (no udev)</source>
        <translation>Überwachen nicht möglich: dieses System meldet nicht, wenn Laufwerke kommen und gehen (kein udev)</translation>
    </message>
    <message>
        <source>it is not JSON</source>
        <comment>a backup&apos;s description</comment>
        <translation>sie ist kein JSON</translation>
    </message>
    <message>
        <source>it does not describe a Pellix backup</source>
        <comment>a backup&apos;s description</comment>
        <translation>sie beschreibt keine Pellix-Sicherung</translation>
    </message>
    <message>
        <source>a field is missing or has the wrong type</source>
        <comment>a backup&apos;s description</comment>
        <translation>ein Feld fehlt oder hat den falschen Typ</translation>
    </message>
    <message>
        <source>its capacity is not a whole number of blocks</source>
        <comment>a backup&apos;s description</comment>
        <translation>ihre Kapazität ist keine ganze Zahl von Blöcken</translation>
    </message>
    <message>
        <source>its list of areas does not fit the disk</source>
        <comment>a backup&apos;s description</comment>
        <translation>ihre Liste der Bereiche passt nicht zum Laufwerk</translation>
    </message>
    <message>
        <source>it lists no areas or no digest</source>
        <comment>a backup&apos;s description</comment>
        <translation>sie nennt keine Bereiche oder keine Prüfsumme</translation>
    </message>
    <message>
        <source>no blocks at block %1</source>
        <translation>keine Blöcke bei Block %1</translation>
    </message>
    <message>
        <source>blocks %1 to %2</source>
        <translation>Blöcke %1 bis %2</translation>
    </message>
    <message>
        <source>its partition table holds %1 partitions where a Pellix disk has six (one more at %2)</source>
        <translation>ihre Partitionstabelle enthält %1 Partitionen, wo ein Pellix-Laufwerk sechs hat (eine weitere bei %2)</translation>
    </message>
    <message>
        <source>its data partition (%1) is not where the disk&apos;s is (%2): its partition table would move the owner&apos;s files</source>
        <translation>ihre Datenpartition (%1) liegt nicht dort, wo die des Laufwerks liegt (%2): ihre Partitionstabelle würde die Dateien des Besitzers verschieben</translation>
    </message>
    <message>
        <source>none</source>
        <comment>a backup&apos;s data partition</comment>
        <translation>keine</translation>
    </message>
    <message>
        <source>its %1 area (%2) lies inside the disk&apos;s data partition (%3)</source>
        <comment>%1 is a role&apos;s name</comment>
        <translation>ihr Bereich %1 (%2) liegt innerhalb der Datenpartition des Laufwerks (%3)</translation>
    </message>
    <message>
        <source>a record of its partition table (block %1) lies inside the disk&apos;s data partition (%2)</source>
        <translation>ein Eintrag ihrer Partitionstabelle (Block %1) liegt innerhalb der Datenpartition des Laufwerks (%2)</translation>
    </message>
    <message>
        <source>Usage</source>
        <comment>--help: the heading of the command line</comment>
        <translation>Aufruf</translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <comment>--help: in the command line</comment>
        <translation>OPTIONEN</translation>
    </message>
    <message>
        <source>SUBCOMMAND</source>
        <comment>--help: in the command line</comment>
        <translation>UNTERBEFEHL</translation>
    </message>
    <message>
        <source>SUBCOMMANDS</source>
        <comment>--help: in the command line</comment>
        <translation>UNTERBEFEHLE</translation>
    </message>
    <message>
        <source>REQUIRED</source>
        <comment>--help: after an option that must be given</comment>
        <translation>ERFORDERLICH</translation>
    </message>
    <message>
        <source>Positionals</source>
        <comment>--help: the heading of the arguments</comment>
        <translation>Argumente</translation>
    </message>
    <message>
        <source>Options</source>
        <comment>--help: the heading of the options</comment>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Subcommands</source>
        <comment>--help: the heading of the commands</comment>
        <translation>Unterbefehle</translation>
    </message>
    <message>
        <source>%1 cannot be read into a private copy in %2: %3; nothing was written</source>
        <translation>%1 kann nicht in eine private Kopie in %2 gelesen werden: %3; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>the file could not be read or written</source>
        <translation>die Datei konnte nicht gelesen oder geschrieben werden</translation>
    </message>
    <message>
        <source>%1: its description puts the data partition elsewhere than the disk&apos;s table does; nothing was written</source>
        <translation>%1: ihre Beschreibung legt die Datenpartition woanders hin als die Tabelle der Platte; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>%1 has a partition table that Linux would read otherwise, so nothing says where its data partition lies: give --force to take it from the backup; nothing was written</source>
        <translation>%1 hat eine Partitionstabelle, die Linux anders lesen würde, also sagt nichts, wo ihre Datenpartition liegt: geben Sie --force an, um sie aus der Sicherung zu nehmen; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>%1: left as it is, since signatures are required and no trusted signer vouched for the backup&apos;s bytes (give --package FILE with the package whose images it holds)</source>
        <translation>%1: bleibt, wie sie ist, da Signaturen verlangt werden und kein vertrauenswürdiger Unterzeichner für die Bytes der Sicherung bürgt (geben Sie --package DATEI mit dem Paket an, dessen Abbilder sie enthält)</translation>
    </message>
    <message>
        <source>%1: left as it is, since the backup&apos;s bytes are not the image of %2</source>
        <translation>%1: bleibt, wie sie ist, da die Bytes der Sicherung nicht das Abbild aus %2 sind</translation>
    </message>
    <message>
        <source>%1: written, the backup holds the image of %2</source>
        <translation>%1: wird geschrieben, die Sicherung enthält das Abbild aus %2</translation>
    </message>
    <message>
        <source>firmware partition %1 (%2)</source>
        <translation>Firmware-Partition %1 (%2)</translation>
    </message>
    <message>
        <source>The update package whose images the backup&apos;s firmware partitions must be: only those are written (where signatures are required, none without it)</source>
        <translation>Das Aktualisierungspaket, dessen Abbilder die Firmware-Partitionen der Sicherung sein müssen: nur diese werden geschrieben (wo Signaturen verlangt werden, ohne es keine)</translation>
    </message>
    <message>
        <source>Exit status: 0 success, 1 failure, 2 usage error; update, reset, backup, verify and package verify have more (pellixctl COMMAND --help, pellixctl(1)).</source>
        <translation>Exit-Status: 0 Erfolg, 1 Fehlschlag, 2 Bedienfehler; update, reset, backup, verify und package verify haben weitere (pellixctl BEFEHL --help, pellixctl(1)).</translation>
    </message>
    <message>
        <source>Exit status:
  0      success
  1      failure not listed below
  2      usage error (also: no --yes while standard input is not a terminal)
  3      a question was declined; nothing was changed
  4      no disk attached, or DISK names none or several
  5      update package missing, unreadable or without a version
  7      the disk is busy: another program is updating it, or its lock cannot be
         taken (nothing was changed)
  8      the package&apos;s signature was refused (invalid, or absent where required)
  10     (verify) the disk does not hold the package
  11-15  the operation failed with the window&apos;s error -1 to -5 (status = 10 + N):
</source>
        <translation>Exit-Status:
  0      Erfolg
  1      unten nicht aufgeführter Fehlschlag
  2      Bedienfehler (auch: kein --yes, während die Standardeingabe kein Terminal ist)
  3      eine Frage wurde verneint; nichts wurde verändert
  4      kein Laufwerk angeschlossen, oder DISK bezeichnet keines oder mehrere
  5      Aktualisierungspaket fehlt, ist nicht lesbar oder hat keine Version
  7      das Laufwerk ist belegt: ein anderes Programm aktualisiert es, oder seine Sperre
         kann nicht gesetzt werden (nichts wurde verändert)
  8      die Signatur des Pakets wurde verweigert (ungültig, oder fehlend, wo sie verlangt ist)
  10     (verify) das Laufwerk enthält das Paket nicht
  11-15  der Vorgang schlug mit dem Fehler -1 bis -5 des Fensters fehl (Status = 10 + N):
</translation>
    </message>
    <message>
        <source>%1: matches</source>
        <translation>%1: stimmt überein</translation>
    </message>
    <message>
        <source>%1: differs from block %2 of the disk (block %3 of its partition)</source>
        <translation>%1: unterscheidet sich ab Block %2 des Laufwerks (Block %3 seiner Partition)</translation>
    </message>
    <message>
        <source>%1: not in the package</source>
        <translation>%1: nicht im Paket</translation>
    </message>
    <message>
        <source>%1: the package&apos;s image (%2 bytes) is larger than its partition (%3 bytes)</source>
        <translation>%1: das Abbild des Pakets (%2 Bytes) ist größer als seine Partition (%3 Bytes)</translation>
    </message>
    <message>
        <source>Version: %1, as in the package</source>
        <translation>Version: %1, wie im Paket</translation>
    </message>
    <message>
        <source>Version: %1; the package&apos;s is %2</source>
        <translation>Version: %1; die des Pakets ist %2</translation>
    </message>
    <message>
        <source>The disk holds package %1.</source>
        <translation>Das Laufwerk enthält das Paket %1.</translation>
    </message>
    <message>
        <source>%1 differs</source>
        <translation>%1 weicht ab</translation>
    </message>
    <message>
        <source>%1 is larger than its partition</source>
        <translation>%1 ist größer als seine Partition</translation>
    </message>
    <message>
        <source>its version record says %1</source>
        <translation>sein Versionseintrag lautet %1</translation>
    </message>
    <message>
        <source>The disk does not hold package %1: %2.</source>
        <translation>Das Laufwerk enthält das Paket %1 nicht: %2.</translation>
    </message>
    <message>
        <source>its records do not read</source>
        <translation>seine Einträge lassen sich nicht lesen</translation>
    </message>
    <message>
        <source>Reading %1 back (%2%)</source>
        <translation>%1 wird zurückgelesen (%2%)</translation>
    </message>
    <message>
        <source>Check that a disk holds an update package: its images and its version, read back</source>
        <translation>Prüfen, ob ein Laufwerk ein Aktualisierungspaket enthält: seine Abbilder und seine Version, zurückgelesen</translation>
    </message>
    <message>
        <source>Each image of the package (LinuxKernel, RootFS, LogOn) is compared with what its partition holds, byte for byte up to the image&apos;s end, and the disk&apos;s version record with the package&apos;s version. A block named is counted from the start of the disk. Nothing is written to the disk; other programs may read it meanwhile, none may write it.

Exit status:
  0   the disk holds the package: every image it brings matches, and the version
  1   the disk could not be read (the reason is the disk&apos;s)
  2   usage error
  4   no disk attached, or DISK names none or several
  5   update package missing, unreadable or without a version, or one of its images damaged
  7   the disk is busy: another program is updating it, or its lock cannot be taken
  8   the package&apos;s signature was refused (invalid, or absent where required)
  10  the disk does not hold the package: an image or the version differs
  11  the disk did not open or its layout is damaged
</source>
        <translation>Jedes Abbild des Pakets (LinuxKernel, RootFS, LogOn) wird mit dem verglichen, was seine Partition enthält, Byte für Byte bis zum Ende des Abbilds, und der Versionseintrag des Laufwerks mit der Version des Pakets. Ein genannter Block wird vom Anfang des Laufwerks an gezählt. Auf das Laufwerk wird nichts geschrieben; andere Programme dürfen es währenddessen lesen, keines darf es beschreiben.

Exit-Status:
  0   das Laufwerk enthält das Paket: jedes Abbild, das es bringt, stimmt überein, und die Version
  1   das Laufwerk konnte nicht gelesen werden (der Grund liegt beim Laufwerk)
  2   Bedienfehler
  4   kein Laufwerk angeschlossen, oder DISK bezeichnet keines oder mehrere
  5   Aktualisierungspaket fehlt, ist nicht lesbar oder hat keine Version, oder eines seiner Abbilder ist beschädigt
  7   das Laufwerk ist belegt: ein anderes Programm aktualisiert es, oder seine Sperre kann nicht gesetzt werden
  8   die Signatur des Pakets wurde verweigert (ungültig, oder fehlend, wo sie verlangt ist)
  10  das Laufwerk enthält das Paket nicht: ein Abbild oder die Version weicht ab
  11  das Laufwerk hat sich nicht geöffnet, oder seine Aufteilung ist beschädigt
</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <comment>list: before the package&apos;s release notes</comment>
        <translation>Versionshinweise:</translation>
    </message>
    <message>
        <source>--notes %1: expected FILE or LANG=FILE, LANG like de, fr or pt_BR</source>
        <translation>--notes %1: erwartet DATEI oder SPRACHE=DATEI, SPRACHE etwa de, fr oder pt_BR</translation>
    </message>
    <message>
        <source>--notes %1</source>
        <translation>--notes %1</translation>
    </message>
    <message>
        <source>%1: the default notes are given twice</source>
        <translation>%1: die Standard-Hinweise sind zweimal angegeben</translation>
    </message>
    <message>
        <source>%1: notes in %2 are given twice</source>
        <translation>%1: Hinweise in %2 sind zweimal angegeben</translation>
    </message>
    <message>
        <source>%1: a package carries notes in at most %2 languages, the default included</source>
        <translation>%1: ein Paket trägt Hinweise in höchstens %2 Sprachen, die Standard-Hinweise eingeschlossen</translation>
    </message>
    <message>
        <source>%1: cannot read %2: %3</source>
        <comment>%1 is the option, %2 a file, %3 the reason</comment>
        <translation>%1: %2 kann nicht gelesen werden: %3</translation>
    </message>
    <message>
        <source>%1: %2 is longer than %3 bytes, the most a package carries in one language</source>
        <translation>%1: %2 ist länger als %3 Bytes, das Meiste, was ein Paket in einer Sprache trägt</translation>
    </message>
    <message>
        <source>%1: %2 is not UTF-8 text</source>
        <translation>%1: %2 ist kein UTF-8-Text</translation>
    </message>
    <message>
        <source>%1: %2 holds control characters a package cannot carry (only tabs and line breaks are kept)</source>
        <translation>%1: %2 enthält Steuerzeichen, die ein Paket nicht tragen kann (nur Tabulatoren und Zeilenumbrüche bleiben)</translation>
    </message>
    <message>
        <source>%1: %2 is empty</source>
        <translation>%1: %2 ist leer</translation>
    </message>
    <message>
        <source>--notes %1: %2</source>
        <translation>--notes %1: %2</translation>
    </message>
    <message>
        <source>Release notes</source>
        <comment>package inspect: a label</comment>
        <translation>Versionshinweise</translation>
    </message>
    <message>
        <source>Release notes from a UTF-8 text file, at most %1 bytes; LANG=FILE for a language (de, fr, pt_BR...), FILE alone for the default (repeatable)</source>
        <translation>Versionshinweise aus einer UTF-8-Textdatei, höchstens %1 Bytes; SPRACHE=DATEI für eine Sprache (de, fr, pt_BR...), DATEI allein für die Standard-Hinweise (wiederholbar)</translation>
    </message>
    <message>
        <source>Show a package&apos;s header, version, flags, attributes, images and release notes</source>
        <translation>Kopf, Version, Flags, Attribute, Abbilder und Versionshinweise eines Pakets zeigen</translation>
    </message>
    <message>
        <source>default</source>
        <comment>release notes: the notes in no particular language</comment>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <comment>update: before the package&apos;s release notes</comment>
        <translation>Versionshinweise:</translation>
    </message>
</context>
</TS>

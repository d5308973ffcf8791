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
        <source>permission denied opening %1: install the Pellix access rule (the updater offers it at start) or use an account allowed to write to the drive</source>
        <translation>Zugriff verweigert beim Öffnen von %1: installieren Sie die Pellix-Zugriffsregel (der Updater bietet sie beim Start an) oder verwenden Sie ein Konto, das auf das Laufwerk schreiben darf</translation>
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
        <source>the disk cannot be locked against other programs (%1); install the Pellix access rule (the updater offers it at start) or use an account allowed to write to the drive; nothing was changed</source>
        <translation>das Laufwerk kann nicht gegen andere Programme gesperrt werden (%1); installieren Sie die Pellix-Zugriffsregel (der Updater bietet sie beim Start an) oder verwenden Sie ein Konto, das auf das Laufwerk schreiben darf; es wurde nichts geändert</translation>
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
</context>
</TS>

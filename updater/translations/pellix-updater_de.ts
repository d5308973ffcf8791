<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>QObject</name>
    <message>
        <source>To install it later, start the updater again and choose Install, or run this command:</source>
        <translation>Um sie später zu installieren, starten Sie das Aktualisierungsprogramm erneut und wählen Sie „Installieren“, oder führen Sie diesen Befehl aus:</translation>
    </message>
    <message>
        <source>Without the udev rule %1, which lets your account reach a Pellix disk, the updater cannot work and ends now.</source>
        <translation>Ohne die udev-Regel %1, über die Ihr Benutzerkonto eine Pellix-Platte erreicht, kann das Aktualisierungsprogramm nicht arbeiten und wird jetzt beendet.</translation>
    </message>
    <message>
        <source>The system components were not installed.</source>
        <translation>Die Systemkomponenten wurden nicht installiert.</translation>
    </message>
    <message>
        <source>The installer of the system components is missing from %1. Please reinstall the updater.</source>
        <translation>Das Installationsprogramm der Systemkomponenten fehlt in %1. Bitte installieren Sie das Aktualisierungsprogramm neu.</translation>
    </message>
    <message>
        <source>The installation of the required system components cannot be done.</source>
        <translation>Die benötigten Systemkomponenten können nicht installiert werden.</translation>
    </message>
    <message>
        <source>%1, which asks for the administrator&apos;s permission, is not installed.</source>
        <translation>%1, das die Erlaubnis des Administrators einholt, ist nicht installiert.</translation>
    </message>
    <message>
        <source>%1, which asks for the administrator&apos;s permission, could not be started.</source>
        <translation>%1, das die Erlaubnis des Administrators einholt, konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>The authorisation was not given in time.</source>
        <translation>Die Berechtigung wurde nicht rechtzeitig erteilt.</translation>
    </message>
    <message>
        <source>The authorisation was refused.</source>
        <translation>Die Berechtigung wurde verweigert.</translation>
    </message>
    <message>
        <source>The installer failed (exit status %1); its output is in the log.</source>
        <translation>Das Installationsprogramm ist fehlgeschlagen (Exit-Status %1); seine Ausgabe steht im Protokoll.</translation>
    </message>
    <message>
        <source>To install them by hand, run this command as root:</source>
        <translation>Um sie von Hand zu installieren, führen Sie diesen Befehl als root aus:</translation>
    </message>
    <message>
        <source>This is the first time you use Pellix drive with this computer.</source>
        <translation>Sie verwenden eine Pellix-Platte zum ersten Mal mit diesem Computer.</translation>
    </message>
    <message>
        <source>The use of the Pellix drive requires the installation of new system components.
Please click on the &apos;Install&apos; button to authorize installation of these components.</source>
        <translation>Für die Verwendung der Pellix-Platte müssen neue Systemkomponenten installiert werden.
Bitte klicken Sie auf „Installieren“, um die Installation dieser Komponenten zu erlauben.</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
    <message>
        <source>System component installation error.</source>
        <translation>Fehler bei der Installation der Systemkomponenten.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
</context>
<context>
    <name>QVarnoMessageBox</name>
    <message>
        <source>Answers</source>
        <translation>Antworten</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>Frage</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
</context>
<context>
    <name>SleepInhibitor</name>
    <message>
        <source>the system bus cannot be reached (%1)</source>
        <translation>der Systembus ist nicht erreichbar (%1)</translation>
    </message>
    <message>
        <source>logind did not grant an inhibitor lock (%1)</source>
        <translation>logind hat keine Sperre gegen den Ruhezustand gewährt (%1)</translation>
    </message>
    <message>
        <source>logind answered without an inhibitor descriptor</source>
        <translation>logind hat ohne Sperrdeskriptor geantwortet</translation>
    </message>
    <message>
        <source>the inhibitor descriptor could not be kept</source>
        <translation>der Sperrdeskriptor konnte nicht behalten werden</translation>
    </message>
</context>
<context>
    <name>cPellixThread</name>
    <message>
        <source>Clearing users list</source>
        <translation>Benutzerliste wird geleert</translation>
    </message>
    <message>
        <source>Reset network settings</source>
        <translation>Netzwerkeinstellungen werden zurückgesetzt</translation>
    </message>
    <message>
        <source>Reset device name</source>
        <translation>Name der Platte wird zurückgesetzt</translation>
    </message>
    <message>
        <source>Updating %1 (%2%)</source>
        <translation>%1 wird aktualisiert (%2 %)</translation>
    </message>
    <message>
        <source>Resetting the settings of the Pellix disk &apos;%1&apos; (%2)</source>
        <translation>Die Einstellungen der Pellix-Platte „%1“ (%2) werden zurückgesetzt</translation>
    </message>
    <message>
        <source>The computer is not kept awake during the write: %1</source>
        <translation>Der Computer wird während des Schreibens nicht wach gehalten: %1</translation>
    </message>
    <message>
        <source>The operation is not recorded in the history: %1</source>
        <translation>Der Vorgang wird nicht im Verlauf vermerkt: %1</translation>
    </message>
    <message>
        <source>Writing firmware %1 to the Pellix disk &apos;%2&apos; (%3)</source>
        <translation>Firmware %1 wird auf die Pellix-Platte „%2“ (%3) geschrieben</translation>
    </message>
    <message>
        <source>The computer is kept awake until the write is over, but closing the lid or pressing the power or sleep key may still stop it: %1</source>
        <translation>Der Computer wird wach gehalten, bis das Schreiben beendet ist, doch das Schließen des Deckels oder ein Druck auf die Ein- oder Ruhetaste kann ihn trotzdem anhalten: %1</translation>
    </message>
    <message>
        <source>The computer is kept awake until the write is over: closing the lid or pressing the power or sleep key does not stop it.</source>
        <translation>Der Computer wird wach gehalten, bis das Schreiben beendet ist: Das Schließen des Deckels oder ein Druck auf die Ein- oder Ruhetaste hält ihn nicht an.</translation>
    </message>
</context>
<context>
    <name>cPellixUpdater</name>
    <message>
        <source>Details…</source>
        <translation>Details…</translation>
    </message>
    <message>
        <source>Where the administrator does not require signed packages, a user may put it into %1 instead.</source>
        <translation>Wenn der Administrator keine signierten Pakete verlangt, kann ein Benutzer es stattdessen in %1 ablegen.</translation>
    </message>
    <message>
        <source>To trust this signer, an administrator puts its certificate, or the certificate of the authority that issued it, as a PEM file into %1, for example with: sudo install -D -m 644 signer.pem %1/signer.pem</source>
        <translation>Um diesem Unterzeichner zu vertrauen, legt ein Administrator sein Zertifikat oder das der ausstellenden Stelle als PEM-Datei in %1 ab, zum Beispiel mit: sudo install -D -m 644 signer.pem %1/signer.pem</translation>
    </message>
    <message>
        <source>Refused: %1.</source>
        <translation>Abgelehnt: %1.</translation>
    </message>
    <message>
        <source>Certificate fingerprint (SHA-256): %1</source>
        <translation>Fingerabdruck des Zertifikats (SHA-256): %1</translation>
    </message>
    <message>
        <source>Signed by: %1</source>
        <translation>Signiert von: %1</translation>
    </message>
    <message>
        <source>The reset erases the disk&apos;s users, its network settings and its name: they return to the factory&apos;s.</source>
        <translation>Das Zurücksetzen löscht die Benutzer der Platte, ihre Netzwerkeinstellungen und ihren Namen: sie kehren zum Werkszustand zurück.</translation>
    </message>
    <message>
        <source>It takes about %1 s at USB 2.0 speed (35 MB/s): every image is written and read back.</source>
        <translation>Das dauert bei USB-2.0-Geschwindigkeit (35 MB/s) etwa %1 s: jedes Abbild wird geschrieben und zurückgelesen.</translation>
    </message>
    <message>
        <source>Keep the disk plugged in and the computer awake until the operation has finished.</source>
        <translation>Lassen Sie die Platte angeschlossen und den Computer wach, bis der Vorgang beendet ist.</translation>
    </message>
    <message>
        <source>Images written: %1.</source>
        <translation>Geschriebene Abbilder: %1.</translation>
    </message>
    <message>
        <source>From version %1 to version %2.</source>
        <translation>Von Version %1 auf Version %2.</translation>
    </message>
    <message>
        <source>Open an update package to update or reset this disk (Ctrl+O).</source>
        <translation>Öffnen Sie ein Aktualisierungspaket, um diese Platte zu aktualisieren oder zurückzusetzen (Strg+O).</translation>
    </message>
    <message>
        <source>Open package…</source>
        <translation>Paket öffnen…</translation>
    </message>
    <message>
        <source>No update package is open: open one to update or reset a disk (Ctrl+O).</source>
        <translation>Kein Aktualisierungspaket ist geöffnet: Öffnen Sie eines, um eine Platte zu aktualisieren oder zurückzusetzen (Strg+O).</translation>
    </message>
    <message>
        <source>The image %1 of the package is damaged (%2).</source>
        <translation>Das Abbild %1 des Pakets ist beschädigt (%2).</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Look for disks again</source>
        <translation>Erneut nach Platten suchen</translation>
    </message>
    <message>
        <source>Backup complete</source>
        <translation>Sicherung abgeschlossen</translation>
    </message>
    <message>
        <source>Backup failed</source>
        <translation>Sicherung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Restore complete</source>
        <translation>Wiederherstellung abgeschlossen</translation>
    </message>
    <message>
        <source>Restore failed</source>
        <translation>Wiederherstellung fehlgeschlagen</translation>
    </message>
    <message>
        <source>The file may have been damaged while it was downloaded: please download it again.</source>
        <translation>Die Datei wurde vielleicht beim Herunterladen beschädigt: Bitte laden Sie sie erneut herunter.</translation>
    </message>
    <message>
        <source>The table of contents of the package is damaged.</source>
        <translation>Das Inhaltsverzeichnis des Pakets ist beschädigt.</translation>
    </message>
    <message>
        <source>The file is incomplete or has been altered: it does not end where the package ends.</source>
        <translation>Die Datei ist unvollständig oder wurde verändert: Sie endet nicht dort, wo das Paket endet.</translation>
    </message>
    <message>
        <source>The file is not a Pellix update package, or it is incomplete.</source>
        <translation>Die Datei ist kein Pellix-Aktualisierungspaket, oder sie ist unvollständig.</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>Die Datei kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The file names no firmware version.</source>
        <translation>Die Datei nennt keine Firmware-Version.</translation>
    </message>
    <message>
        <source>the signature is valid</source>
        <translation>die Signatur ist gültig</translation>
    </message>
    <message>
        <source>the package is not signed</source>
        <translation>das Paket ist nicht signiert</translation>
    </message>
    <message>
        <source>the package was changed after it was signed</source>
        <translation>das Paket wurde nach dem Signieren verändert</translation>
    </message>
    <message>
        <source>the signature is damaged</source>
        <translation>die Signatur ist beschädigt</translation>
    </message>
    <message>
        <source>the signature or the package cannot be read</source>
        <translation>die Signatur oder das Paket kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the signer&apos;s certificate is not trusted</source>
        <translation>dem Zertifikat des Unterzeichners wird nicht vertraut</translation>
    </message>
    <message>
        <source>the signer&apos;s certificate has expired</source>
        <translation>das Zertifikat des Unterzeichners ist abgelaufen</translation>
    </message>
    <message>
        <source>the signer&apos;s certificate is not valid yet</source>
        <translation>das Zertifikat des Unterzeichners ist noch nicht gültig</translation>
    </message>
    <message>
        <source>the signer&apos;s certificate is not meant for code signing</source>
        <translation>das Zertifikat des Unterzeichners ist nicht für das Signieren von Code bestimmt</translation>
    </message>
    <message>
        <source>Pellix updater - package %1.%2</source>
        <translation>Pellix-Aktualisierung - Paket %1.%2</translation>
    </message>
    <message>
        <source>Pellix updater - OEM package %1.%2</source>
        <translation>Pellix-Aktualisierung - OEM-Paket %1.%2</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Downgrade</source>
        <translation>Herabstufen</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>%1 Pellix ...</source>
        <translation>Pellix: %1 ...</translation>
    </message>
    <message>
        <source>Do you really want to %1 the selected Pellix?</source>
        <translation>Möchten Sie für das ausgewählte Pellix wirklich „%1“ ausführen?</translation>
    </message>
    <message>
        <source>%1 Pellix...</source>
        <translation>Pellix: %1...</translation>
    </message>
    <message>
        <source>You are about to %1 device &apos;%2&apos;</source>
        <translation>Sie sind dabei, für die Platte „%2“ „%1“ auszuführen</translation>
    </message>
    <message>
        <source>Press OK if you are sure you want to proceed.</source>
        <translation>Klicken Sie auf OK, wenn Sie sicher fortfahren möchten.</translation>
    </message>
    <message>
        <source>Pellix&apos;s version is now %1.%2.</source>
        <translation>Die Version des Pellix ist jetzt %1.%2.</translation>
    </message>
    <message>
        <source>N.B.: In order to finalize update, you need to reset settings.</source>
        <translation>Hinweis: Um die Aktualisierung abzuschließen, müssen Sie die Einstellungen zurücksetzen.</translation>
    </message>
    <message>
        <source>Operation complete</source>
        <translation>Vorgang abgeschlossen</translation>
    </message>
    <message>
        <source>Operation failed</source>
        <translation>Vorgang fehlgeschlagen</translation>
    </message>
    <message>
        <source>The error %1 occured during the %2 operation</source>
        <translation>Beim Vorgang „%2“ ist der Fehler %1 aufgetreten</translation>
    </message>
    <message>
        <source>Reset settings...</source>
        <translation>Einstellungen zurücksetzen...</translation>
    </message>
    <message>
        <source>Do you really want to reset settings to factory default?</source>
        <translation>Möchten Sie die Einstellungen wirklich auf die Werkseinstellungen zurücksetzen?</translation>
    </message>
    <message>
        <source>You are about to reset settings of &apos;%1&apos;.</source>
        <translation>Sie sind dabei, die Einstellungen von „%1“ zurückzusetzen.</translation>
    </message>
    <message>
        <source>Settings have been restored to factory default.</source>
        <translation>Die Einstellungen wurden auf die Werkseinstellungen zurückgesetzt.</translation>
    </message>
    <message>
        <source>An error %1 occured during the reset operation</source>
        <translation>Beim Zurücksetzen ist der Fehler %1 aufgetreten</translation>
    </message>
    <message>
        <source>Pellix updater error...</source>
        <translation>Fehler der Pellix-Aktualisierung...</translation>
    </message>
    <message>
        <source>The package cannot be loaded.</source>
        <translation>Das Paket kann nicht geladen werden.</translation>
    </message>
    <message>
        <source>The package seems to be corrupted. Please reinstall the updater.</source>
        <translation>Das Paket scheint beschädigt zu sein. Bitte installieren Sie das Aktualisierungsprogramm neu.</translation>
    </message>
    <message>
        <source> - signed by %1</source>
        <translation> - signiert von %1</translation>
    </message>
    <message>
        <source>The package is not signed.</source>
        <translation>Das Paket ist nicht signiert.</translation>
    </message>
    <message>
        <source>Only signed packages are accepted on this computer.</source>
        <translation>Auf diesem Computer werden nur signierte Pakete angenommen.</translation>
    </message>
    <message>
        <source>The package&apos;s signature is not valid.</source>
        <translation>Die Signatur des Pakets ist ungültig.</translation>
    </message>
    <message>
        <source>No update is offered: nothing will be written to the disk.</source>
        <translation>Es wird keine Aktualisierung angeboten: Auf die Platte wird nichts geschrieben.</translation>
    </message>
    <message>
        <source>&lt;No Pellix detected&gt;</source>
        <translation>&lt;Kein Pellix erkannt&gt;</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>should be updated</source>
        <translation>sollte aktualisiert werden</translation>
    </message>
    <message>
        <source>%1 (quitting when done)</source>
        <translation>%1 (wird danach beendet)</translation>
    </message>
    <message>
        <source>Quitting when the operation ends...</source>
        <translation>Das Programm wird nach dem Ende des Vorgangs beendet...</translation>
    </message>
    <message>
        <source>Pellix update packages</source>
        <translation>Pellix-Aktualisierungspakete</translation>
    </message>
    <message>
        <source>Open an update package</source>
        <translation>Aktualisierungspaket öffnen</translation>
    </message>
    <message>
        <source>last update to %1 was interrupted on %2: run it again</source>
        <translation>die letzte Aktualisierung auf %1 wurde am %2 unterbrochen: führen Sie sie erneut aus</translation>
    </message>
    <message>
        <source>last reset was interrupted on %1: run it again</source>
        <translation>das letzte Zurücksetzen wurde am %1 unterbrochen: führen Sie es erneut aus</translation>
    </message>
    <message>
        <source>block %1</source>
        <translation>Block %1</translation>
    </message>
    <message>
        <source>blocks %1 to %2</source>
        <translation>Blöcke %1 bis %2</translation>
    </message>
    <message>
        <source>the extended boot record at block %1</source>
        <translation>der erweiterte Bootsektor in Block %1</translation>
    </message>
    <message>
        <source>the partition at %1</source>
        <translation>die Partition in %1</translation>
    </message>
    <message>
        <source>the end of the disk</source>
        <translation>das Ende der Platte</translation>
    </message>
    <message>
        <source>the master boot record (%1)</source>
        <translation>der Master Boot Record (%1)</translation>
    </message>
    <message>
        <source>the map sector (%1)</source>
        <translation>der Zuordnungssektor (%1)</translation>
    </message>
    <message>
        <source>the network configuration area (%1)</source>
        <translation>der Bereich der Netzwerkeinstellungen (%1)</translation>
    </message>
    <message>
        <source>the user database area (%1)</source>
        <translation>der Bereich der Benutzerdatenbank (%1)</translation>
    </message>
    <message>
        <source>the first partition (%1)</source>
        <translation>die erste Partition (%1)</translation>
    </message>
    <message>
        <source>the kernel partition (%1)</source>
        <translation>die Kernel-Partition (%1)</translation>
    </message>
    <message>
        <source>the root file system partition (%1)</source>
        <translation>die Partition des Wurzeldateisystems (%1)</translation>
    </message>
    <message>
        <source>the ConfLog partition (%1)</source>
        <translation>die ConfLog-Partition (%1)</translation>
    </message>
    <message>
        <source>the LogOn partition (%1)</source>
        <translation>die LogOn-Partition (%1)</translation>
    </message>
    <message>
        <source>the data partition (%1)</source>
        <translation>die Datenpartition (%1)</translation>
    </message>
    <message>
        <source>The disk&apos;s layout is damaged: %1 is empty.</source>
        <translation>Die Aufteilung der Platte ist beschädigt: %1 ist leer.</translation>
    </message>
    <message>
        <source>The disk&apos;s layout is damaged: %1 reaches past the end of the disk (%2 blocks).</source>
        <translation>Die Aufteilung der Platte ist beschädigt: %1 reicht über das Ende der Platte hinaus (%2 Blöcke).</translation>
    </message>
    <message>
        <source>The disk&apos;s layout is damaged: %1 overlaps %2.</source>
        <translation>Die Aufteilung der Platte ist beschädigt: %1 überschneidet sich mit %2.</translation>
    </message>
    <message>
        <source>This disk cannot be written safely.</source>
        <translation>Auf diese Platte kann nicht sicher geschrieben werden.</translation>
    </message>
    <message>
        <source>Nothing was written to the disk.</source>
        <translation>Auf die Platte wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The disk is busy.</source>
        <translation>Die Platte ist belegt.</translation>
    </message>
    <message>
        <source>Another program is updating this disk. Wait until it has finished, then try again.</source>
        <translation>Ein anderes Programm aktualisiert diese Platte. Warten Sie, bis es fertig ist, und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>The disk cannot be locked.</source>
        <translation>Die Platte lässt sich nicht sperren.</translation>
    </message>
    <message>
        <source>Without its lock another program could write to it at the same time, so nothing was written: %1.</source>
        <translation>Ohne Sperre könnte ein anderes Programm gleichzeitig darauf schreiben, daher wurde nichts geschrieben: %1.</translation>
    </message>
    <message>
        <source>%1 - busy</source>
        <translation>%1 - belegt</translation>
    </message>
    <message>
        <source>damaged layout: it cannot be updated or reset</source>
        <translation>beschädigte Aufteilung: Aktualisieren und Zurücksetzen sind nicht möglich</translation>
    </message>
    <message>
        <source>Busy: another program is updating this disk</source>
        <translation>Belegt: ein anderes Programm aktualisiert diese Platte</translation>
    </message>
    <message>
        <source>last restore was interrupted on %1: run it again</source>
        <translation>die letzte Wiederherstellung wurde am %1 unterbrochen: führen Sie sie erneut aus</translation>
    </message>
    <message>
        <source>Looking for Pellix disks…</source>
        <translation>Pellix-Platten werden gesucht…</translation>
    </message>
    <message>
        <source>%1 - not responding</source>
        <translation>%1 - antwortet nicht</translation>
    </message>
    <message>
        <source>Not responding: the disk does not answer</source>
        <translation>Keine Antwort: die Platte antwortet nicht</translation>
    </message>
    <message>
        <source>the package cannot be opened (%1)</source>
        <translation>das Paket kann nicht geöffnet werden (%1)</translation>
    </message>
    <message>
        <source>the package is not a regular file</source>
        <translation>das Paket ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>the file is larger than any update package can be (%1 MiB; at most %2 MiB)</source>
        <translation>die Datei ist größer, als ein Aktualisierungspaket sein kann (%1 MiB; höchstens %2 MiB)</translation>
    </message>
    <message>
        <source>no folder can hold a private copy of the package (%1: %2)</source>
        <translation>kein Ordner kann eine private Kopie des Pakets aufnehmen (%1: %2)</translation>
    </message>
    <message>
        <source>there is no room for a private copy of the package (%1 MiB) in %2</source>
        <translation>in %2 ist kein Platz für eine private Kopie des Pakets (%1 MiB)</translation>
    </message>
    <message>
        <source>the package could not be read to its end (%1)</source>
        <translation>das Paket konnte nicht bis zum Ende gelesen werden (%1)</translation>
    </message>
    <message>
        <source>the private copy of the package in %1 could not be written (%2)</source>
        <translation>die private Kopie des Pakets in %1 konnte nicht geschrieben werden (%2)</translation>
    </message>
    <message>
        <source>the file is not an update package</source>
        <translation>die Datei ist kein Aktualisierungspaket</translation>
    </message>
    <message>
        <source>%1 cannot be looked at (%2), so signed packages are required and only the certificates in %3 are trusted</source>
        <translation>%1 kann nicht untersucht werden (%2), daher werden signierte Pakete verlangt und nur den Zertifikaten in %3 wird vertraut</translation>
    </message>
    <message>
        <source>%1 is not a plain file, so signed packages are required and only the certificates in %2 are trusted</source>
        <translation>%1 ist keine gewöhnliche Datei, daher werden signierte Pakete verlangt und nur den Zertifikaten in %2 wird vertraut</translation>
    </message>
    <message>
        <source>%1 is larger than a settings file can be, so signed packages are required and only the certificates in %2 are trusted</source>
        <translation>%1 ist größer, als eine Einstellungsdatei sein kann, daher werden signierte Pakete verlangt und nur den Zertifikaten in %2 wird vertraut</translation>
    </message>
    <message>
        <source>%1 cannot be read or its RequireSignature is not true or false, so signed packages are required and only the certificates in %2 are trusted</source>
        <translation>%1 kann nicht gelesen werden oder sein RequireSignature ist weder true noch false, daher werden signierte Pakete verlangt und nur den Zertifikaten in %2 wird vertraut</translation>
    </message>
    <message>
        <source>the administrator requires signed packages (RequireSignature=true in %1) and trusts only the certificates in %2</source>
        <translation>der Administrator verlangt signierte Pakete (RequireSignature=true in %1) und vertraut nur den Zertifikaten in %2</translation>
    </message>
    <message>
        <source>%1 does not belong to root</source>
        <translation>%1 gehört nicht root</translation>
    </message>
    <message>
        <source>%1 can be changed by other users</source>
        <translation>%1 kann von anderen Benutzern geändert werden</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message>
        <source>the links at %1 lead nowhere</source>
        <translation>die Verknüpfungen bei %1 führen nirgendwohin</translation>
    </message>
    <message>
        <source>%1 cannot be looked at (%2)</source>
        <translation>%1 kann nicht untersucht werden (%2)</translation>
    </message>
    <message>
        <source>the administrator&apos;s trusted certificates in %1 are not used, since %2</source>
        <translation>die vertrauenswürdigen Zertifikate des Administrators in %1 werden nicht verwendet, da %2</translation>
    </message>
    <message>
        <source>Nothing will be written to the disk.</source>
        <translation>Es wird nichts auf die Platte geschrieben.</translation>
    </message>
    <message>
        <source>while checking the image %1</source>
        <translation>beim Prüfen des Abbilds %1</translation>
    </message>
    <message>
        <source>while writing %1</source>
        <translation>beim Schreiben von %1</translation>
    </message>
    <message>
        <source>before it began, at the disk&apos;s lock</source>
        <translation>vor dem Beginn, bei der Sperre der Platte</translation>
    </message>
    <message>
        <source>before it began, at the update package</source>
        <translation>vor dem Beginn, beim Aktualisierungspaket</translation>
    </message>
    <message>
        <source>before it began, at the package&apos;s signature</source>
        <translation>vor dem Beginn, bei der Signatur des Pakets</translation>
    </message>
    <message>
        <source>while opening the disk</source>
        <translation>beim Öffnen der Platte</translation>
    </message>
    <message>
        <source>while checking the disk&apos;s layout</source>
        <translation>beim Prüfen der Aufteilung der Platte</translation>
    </message>
    <message>
        <source>before it began, at the confirmation</source>
        <translation>vor dem Beginn, bei der Bestätigung</translation>
    </message>
    <message>
        <source>while recording the new version</source>
        <translation>beim Speichern der neuen Version</translation>
    </message>
    <message>
        <source>while clearing the users list</source>
        <translation>beim Leeren der Benutzerliste</translation>
    </message>
    <message>
        <source>while writing the network settings</source>
        <translation>beim Schreiben der Netzwerkeinstellungen</translation>
    </message>
    <message>
        <source>while writing the device name</source>
        <translation>beim Schreiben des Namens der Platte</translation>
    </message>
    <message>
        <source>while writing the backup to the disk</source>
        <translation>beim Schreiben der Sicherung auf die Platte</translation>
    </message>
    <message>
        <source>while reading the disk</source>
        <translation>beim Lesen der Platte</translation>
    </message>
    <message>
        <source>at the step %1</source>
        <translation>im Schritt %1</translation>
    </message>
    <message>
        <source>the update</source>
        <translation>die Aktualisierung</translation>
    </message>
    <message>
        <source>the reset</source>
        <translation>das Zurücksetzen</translation>
    </message>
    <message>
        <source>the restore</source>
        <translation>die Wiederherstellung</translation>
    </message>
    <message>
        <source>the backup</source>
        <translation>die Sicherung</translation>
    </message>
    <message>
        <source>Plug the disk in and run %1 again.</source>
        <translation>Schließen Sie die Platte an und starten Sie %1 erneut.</translation>
    </message>
    <message>
        <source>Unplug the disk, plug it in again and run %1 again.</source>
        <translation>Trennen Sie die Platte, schließen Sie sie wieder an und starten Sie %1 erneut.</translation>
    </message>
    <message>
        <source>Run %1 again; should it fail again, the disk may be failing.</source>
        <translation>Starten Sie %1 erneut; schlägt der Vorgang wieder fehl, ist die Platte womöglich defekt.</translation>
    </message>
    <message>
        <source>Get the update package again: this copy is damaged.</source>
        <translation>Laden Sie das Aktualisierungspaket erneut: diese Kopie ist beschädigt.</translation>
    </message>
    <message>
        <source>This package is not made for this disk.</source>
        <translation>Dieses Paket ist nicht für diese Platte gemacht.</translation>
    </message>
    <message>
        <source>Wait until the other program has finished, then try again.</source>
        <translation>Warten Sie, bis das andere Programm fertig ist, und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>Without its lock another program could write to the disk at the same time.</source>
        <translation>Ohne ihre Sperre könnte ein anderes Programm gleichzeitig auf die Platte schreiben.</translation>
    </message>
    <message>
        <source>Use a package signed by a trusted signer.</source>
        <translation>Verwenden Sie ein Paket, das ein vertrauenswürdiger Unterzeichner signiert hat.</translation>
    </message>
    <message>
        <source>Give an update package that opens.</source>
        <translation>Geben Sie ein Aktualisierungspaket an, das sich öffnen lässt.</translation>
    </message>
    <message>
        <source>Check that it is a Pellix disk.</source>
        <translation>Prüfen Sie, ob es eine Pellix-Platte ist.</translation>
    </message>
    <message>
        <source>To get access, install the Pellix access rule (the pellix-updater package installs it, the window offers it at start), join the group that owns the disk&apos;s node (usually &quot;disk&quot;), or run the command with sudo.</source>
        <translation>Für den Zugriff installieren Sie die Pellix-Zugriffsregel (das Paket pellix-updater installiert sie, das Fenster bietet sie beim Start an), treten Sie der Gruppe bei, der der Knoten der Platte in /dev gehört (meist „disk“), oder führen Sie den Befehl mit sudo aus.</translation>
    </message>
    <message>
        <source>Nothing was changed.</source>
        <translation>Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>the disk was unplugged</source>
        <translation>die Platte wurde getrennt</translation>
    </message>
    <message>
        <source>the disk stopped answering</source>
        <translation>die Platte antwortet nicht mehr</translation>
    </message>
    <message>
        <source>the disk refused a command</source>
        <translation>die Platte hat einen Befehl abgelehnt</translation>
    </message>
    <message>
        <source>the disk did not keep what was written</source>
        <translation>die Platte hat das Geschriebene nicht behalten</translation>
    </message>
    <message>
        <source>the image is damaged</source>
        <translation>das Abbild ist beschädigt</translation>
    </message>
    <message>
        <source>the image is larger than its partition</source>
        <translation>das Abbild ist größer als seine Partition</translation>
    </message>
    <message>
        <source>another program is updating the disk</source>
        <translation>ein anderes Programm aktualisiert die Platte</translation>
    </message>
    <message>
        <source>the disk cannot be locked</source>
        <translation>die Platte kann nicht gesperrt werden</translation>
    </message>
    <message>
        <source>the disk&apos;s layout is damaged</source>
        <translation>die Aufteilung der Platte ist beschädigt</translation>
    </message>
    <message>
        <source>the package&apos;s signature was refused</source>
        <translation>die Signatur des Pakets wurde abgelehnt</translation>
    </message>
    <message>
        <source>there is no usable update package</source>
        <translation>es gibt kein verwendbares Aktualisierungspaket</translation>
    </message>
    <message>
        <source>the question was declined</source>
        <translation>die Frage wurde verneint</translation>
    </message>
    <message>
        <source>the disk does not read as a Pellix disk</source>
        <translation>die Platte lässt sich nicht als Pellix-Platte lesen</translation>
    </message>
    <message>
        <source>this user may not write to the disk</source>
        <translation>dieser Benutzer darf nicht auf die Platte schreiben</translation>
    </message>
    <message>
        <source>the disk could not be read or written</source>
        <translation>die Platte konnte nicht gelesen oder beschrieben werden</translation>
    </message>
    <message>
        <source>The update</source>
        <translation>Die Aktualisierung</translation>
    </message>
    <message>
        <source>The reset</source>
        <translation>Das Zurücksetzen</translation>
    </message>
    <message>
        <source>The restore</source>
        <translation>Die Wiederherstellung</translation>
    </message>
    <message>
        <source>The backup</source>
        <translation>Die Sicherung</translation>
    </message>
    <message>
        <source>%1 stopped %2: %3.</source>
        <translation>%1 wurde %2 abgebrochen: %3.</translation>
    </message>
    <message>
        <source>%1 is empty</source>
        <translation>%1 ist leer</translation>
    </message>
    <message>
        <source>%1 reaches past the end of the disk (%2 blocks)</source>
        <translation>%1 reicht über das Ende der Platte hinaus (%2 Blöcke)</translation>
    </message>
    <message>
        <source>%1 overlaps %2</source>
        <translation>%1 überschneidet sich mit %2</translation>
    </message>
    <message>
        <source>before it began, at the backup</source>
        <translation>vor dem Beginn, bei der Sicherung</translation>
    </message>
    <message>
        <source>Restore a whole backup made of this disk.</source>
        <translation>Stellen Sie eine vollständige Sicherung dieser Platte wieder her.</translation>
    </message>
    <message>
        <source>Make room or choose another place for the file, then run %1 again.</source>
        <translation>Schaffen Sie Platz oder wählen Sie einen anderen Ort für die Datei, dann führen Sie %1 erneut aus.</translation>
    </message>
    <message>
        <source>the disk read the same bytes differently from one read to the next</source>
        <translation>die Platte hat dieselben Bytes bei jedem Lesen anders gelesen</translation>
    </message>
    <message>
        <source>Check the disk&apos;s cable and adapter (try another port), then run %1 again.</source>
        <translation>Prüfen Sie Kabel und Adapter der Platte (versuchen Sie einen anderen Anschluss), dann führen Sie %1 erneut aus.</translation>
    </message>
    <message>
        <source>the backup was refused</source>
        <translation>die Sicherung wurde abgelehnt</translation>
    </message>
    <message>
        <source>the file could not be read or written</source>
        <translation>die Datei konnte nicht gelesen oder geschrieben werden</translation>
    </message>
    <message>
        <source>the package cannot be read for several disks at once (%1)</source>
        <translation>das Paket kann nicht für mehrere Platten zugleich gelesen werden (%1)</translation>
    </message>
    <message>
        <source>does not open: %1</source>
        <translation>lässt sich nicht öffnen: %1</translation>
    </message>
    <message>
        <source>its firmware is %1 already; choose it alone in the list to restore it</source>
        <translation>ihre Firmware ist bereits %1; wählen Sie sie allein in der Liste, um sie wiederherzustellen</translation>
    </message>
    <message>
        <source>its firmware %1 is newer than the package&apos;s %2; choose it alone in the list to downgrade it</source>
        <translation>ihre Firmware %1 ist neuer als %2 des Pakets; wählen Sie sie allein in der Liste, um sie herabzustufen</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: from %2 to %3</source>
        <translation>%1: von %2 auf %3</translation>
    </message>
    <message>
        <source>Update all Pellix disks...</source>
        <translation>Alle Pellix-Platten aktualisieren...</translation>
    </message>
    <message>
        <source>Left as they are:</source>
        <translation>Bleiben unverändert:</translation>
    </message>
    <message>
        <source>No disk of the list is to be updated.</source>
        <translation>Keine Platte der Liste ist zu aktualisieren.</translation>
    </message>
    <message>
        <source>To be updated:</source>
        <translation>Werden aktualisiert:</translation>
    </message>
    <message>
        <source>Keep every disk plugged in and the computer on until all have finished.</source>
        <translation>Lassen Sie jede Platte angeschlossen und den Computer eingeschaltet, bis alle fertig sind.</translation>
    </message>
    <message>
        <source>You are about to update these Pellix disks at once.</source>
        <translation>Sie sind dabei, diese Pellix-Platten zugleich zu aktualisieren.</translation>
    </message>
    <message>
        <source>waiting for the package&apos;s check</source>
        <translation>wartet auf die Prüfung des Pakets</translation>
    </message>
    <message>
        <source>Progress of %1</source>
        <translation>Fortschritt von %1</translation>
    </message>
    <message>
        <source>Progress of the update of %1</source>
        <translation>Fortschritt der Aktualisierung von %1</translation>
    </message>
    <message>
        <source>Updating every disk of the list...</source>
        <translation>Jede Platte der Liste wird aktualisiert...</translation>
    </message>
    <message>
        <source>Not updated: %1</source>
        <translation>Nicht aktualisiert: %1</translation>
    </message>
    <message>
        <source>Operation complete: %1 of %2 disks updated.</source>
        <translation>Vorgang abgeschlossen: %1 von %2 Platten aktualisiert.</translation>
    </message>
    <message>
        <source>Operation failed: %1 of %2 disks updated.</source>
        <translation>Vorgang fehlgeschlagen: %1 von %2 Platten aktualisiert.</translation>
    </message>
    <message>
        <source>last update to %1 stopped on %2: run it again</source>
        <translation>die letzte Aktualisierung auf %1 brach am %2 ab: führen Sie sie erneut aus</translation>
    </message>
    <message>
        <source>last restore stopped on %1: run it again</source>
        <translation>die letzte Wiederherstellung brach am %1 ab: führen Sie sie erneut aus</translation>
    </message>
    <message>
        <source>last reset stopped on %1: run it again</source>
        <translation>das letzte Zurücksetzen brach am %1 ab: führen Sie es erneut aus</translation>
    </message>
    <message>
        <source>last update to %1 stopped %2 on %3: run it again</source>
        <comment>%2 is where it stopped: &apos;while writing RootFS&apos;</comment>
        <translation>die letzte Aktualisierung auf %1 brach am %3 %2 ab: führen Sie sie erneut aus</translation>
    </message>
    <message>
        <source>last restore stopped %1 on %2: run it again</source>
        <comment>%1 is where it stopped: &apos;while writing the backup to the disk&apos;</comment>
        <translation>die letzte Wiederherstellung brach am %2 %1 ab: führen Sie sie erneut aus</translation>
    </message>
    <message>
        <source>last reset stopped %1 on %2: run it again</source>
        <comment>%1 is where it stopped: &apos;while clearing the users list&apos;</comment>
        <translation>das letzte Zurücksetzen brach am %2 %1 ab: führen Sie es erneut aus</translation>
    </message>
    <message>
        <source>it also reads as another kind of partition label (GPT, LDM, SGI or AIX) or as the boot sector of a file system</source>
        <translation>sie liest sich auch als eine andere Art von Partitionsbeschriftung (GPT, LDM, SGI oder AIX) oder als Bootsektor eines Dateisystems</translation>
    </message>
    <message>
        <source>a partition on it holds a partition table of its own (BSD, Minix, UnixWare or Solaris)</source>
        <translation>eine Partition darauf enthält eine eigene Partitionstabelle (BSD, Minix, UnixWare oder Solaris)</translation>
    </message>
    <message>
        <source>it links to an extended boot record with a type other than 0x05, which Linux follows</source>
        <translation>sie verweist mit einem anderen Typ als 0x05 auf einen erweiterten Bootsatz, dem Linux folgt</translation>
    </message>
    <message>
        <source>an entry is empty by its type but not by its size, or the reverse</source>
        <translation>ein Eintrag ist nach seinem Typ leer, nach seiner Größe aber nicht, oder umgekehrt</translation>
    </message>
    <message>
        <source>Linux walks its chain of extended boot records otherwise (two extended partitions or links, a loop, a record outside the extended partition, or too long a chain)</source>
        <translation>Linux durchläuft ihre Kette erweiterter Bootsätze anders (zwei erweiterte Partitionen oder Verweise, eine Schleife, ein Satz außerhalb der erweiterten Partition oder eine zu lange Kette)</translation>
    </message>
    <message>
        <source>a logical partition lies outside its extended partition</source>
        <translation>eine logische Partition liegt außerhalb ihrer erweiterten Partition</translation>
    </message>
    <message>
        <source>Linux would read other partitions from it</source>
        <translation>Linux läse daraus andere Partitionen</translation>
    </message>
    <message>
        <source>The disk&apos;s layout is damaged: its partition table, at %1, does not read the same to every reader: %2.</source>
        <translation>Die Aufteilung der Platte ist beschädigt: ihre Partitionstabelle (%1) liest sich nicht für jeden Leser gleich: %2.</translation>
    </message>
    <message>
        <source>its partition table, at %1, does not read the same to every reader: %2</source>
        <translation>ihre Partitionstabelle (%1) liest sich nicht für jeden Leser gleich: %2</translation>
    </message>
    <message>
        <source>while reading %1 back</source>
        <translation>beim Zurücklesen von %1</translation>
    </message>
    <message>
        <source>the verification</source>
        <translation>die Prüfung</translation>
    </message>
    <message>
        <source>The verification</source>
        <translation>Die Prüfung</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <translation>Versionshinweise:</translation>
    </message>
    <message>
        <source>%1, about %2 s left</source>
        <translation>%1, noch etwa %2 s</translation>
    </message>
    <message>
        <source>%1, about %2 min left</source>
        <translation>%1, noch etwa %2 min</translation>
    </message>
</context>
<context>
    <name>cPellixUpdaterClass</name>
    <message>
        <source>Choose the update package to update or reset a disk with</source>
        <translation>Das Aktualisierungspaket wählen, mit dem eine Platte aktualisiert oder zurückgesetzt wird</translation>
    </message>
    <message>
        <source>Open package…</source>
        <translation>Paket öffnen…</translation>
    </message>
    <message>
        <source>Separator</source>
        <translation>Trennlinie</translation>
    </message>
    <message>
        <source>Pellix logo</source>
        <translation>Pellix-Logo</translation>
    </message>
    <message>
        <source>Header</source>
        <translation>Kopfbereich</translation>
    </message>
    <message>
        <source>FIRMWARE UPDATER</source>
        <translation>FIRMWARE-AKTUALISIERUNG</translation>
    </message>
    <message>
        <source>Pellix updater</source>
        <translation>Pellix-Aktualisierung</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Pellix device list</source>
        <translation>Liste der Pellix-Platten</translation>
    </message>
    <message>
        <source>Update now</source>
        <translation>Jetzt aktualisieren</translation>
    </message>
    <message>
        <source>Reset settings</source>
        <translation>Einstellungen zurücksetzen</translation>
    </message>
    <message>
        <source>Unsigned package - back up your data before you update.</source>
        <translation>Unsigniertes Paket - sichern Sie Ihre Daten vor der Aktualisierung.</translation>
    </message>
    <message>
        <source>Back up your data before you update your Pellix.</source>
        <translation>Sichern Sie Ihre Daten, bevor Sie Ihr Pellix aktualisieren.</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Update the Pellix firmware</source>
        <translation>Die Firmware des Pellix aktualisieren</translation>
    </message>
    <message>
        <source>Reset Pellix&apos;s settings to factory default</source>
        <translation>Die Einstellungen des Pellix auf die Werkseinstellungen zurücksetzen</translation>
    </message>
    <message>
        <source>Pellix disks</source>
        <translation>Pellix-Platten</translation>
    </message>
    <message>
        <source>The attached Pellix disks; the update and the reset act on the one chosen</source>
        <translation>Die angeschlossenen Pellix-Platten; Aktualisierung und Zurücksetzen wirken auf die ausgewählte</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Progress of the running update or reset</source>
        <translation>Fortschritt der laufenden Aktualisierung oder des Zurücksetzens</translation>
    </message>
    <message>
        <source>Remarks on the package and the chosen disk</source>
        <translation>Hinweise zum Paket und zur ausgewählten Platte</translation>
    </message>
    <message>
        <source>Update every Pellix disk of the list at once</source>
        <translation>Jede Pellix-Platte der Liste zugleich aktualisieren</translation>
    </message>
    <message>
        <source>Update all</source>
        <translation>Alle aktualisieren</translation>
    </message>
    <message>
        <source>Progress of each disk</source>
        <translation>Fortschritt jeder Platte</translation>
    </message>
</context>
<context>
    <name>pellix-updater</name>
    <message>
        <source>Update package, as with --package.</source>
        <translation>Aktualisierungspaket, wie mit --package.</translation>
    </message>
    <message>
        <source>unexpected argument %1</source>
        <translation>unerwartetes Argument %1</translation>
    </message>
    <message>
        <source>Updates the firmware of an attached Pellix disk and resets its settings.</source>
        <translation>Aktualisiert die Firmware einer angeschlossenen Pellix-Platte und setzt ihre Einstellungen zurück.</translation>
    </message>
    <message>
        <source>Refuse a package without a valid signature (as RequireSignature=true in /etc/pellix-updater/updater.conf does).</source>
        <translation>Ein Paket ohne gültige Signatur ablehnen (wie RequireSignature=true in /etc/pellix-updater/updater.conf).</translation>
    </message>
    <message>
        <source>Trusted certificates (PEM) for the package&apos;s signature, instead of /etc/pellix-updater/trusted and ~/.config/pellix-updater/trusted (repeatable; PELLIX_TRUST_DIR=DIR[:DIR...] does the same).</source>
        <translation>Vertrauenswürdige Zertifikate (PEM) für die Signatur des Pakets, anstelle von /etc/pellix-updater/trusted und ~/.config/pellix-updater/trusted (wiederholbar; PELLIX_TRUST_DIR=ORDNER[:ORDNER...] bewirkt dasselbe).</translation>
    </message>
    <message>
        <source>Run on a temporary demo disk (firmware 1.2) and package (1.3).</source>
        <translation>Mit einer vorübergehenden Demo-Platte (Firmware 1.2) und einem Demo-Paket (1.3) arbeiten.</translation>
    </message>
    <message>
        <source>Attach a disk image as an emulated Pellix drive (repeatable; PELLIX_EMULATE=IMAGE[:IMAGE...] adds more, and the images linked into the folder PELLIX_EMULATE_DIR are plugged in and out at run time).</source>
        <translation>Ein Plattenabbild als emulierte Pellix-Platte anschließen (wiederholbar; PELLIX_EMULATE=ABBILD[:ABBILD...] fügt weitere hinzu, und die im Ordner PELLIX_EMULATE_DIR verlinkten Abbilder werden zur Laufzeit an- und abgesteckt).</translation>
    </message>
    <message>
        <source>Update package (default: pellixupdate.cab, then .pellixupdate.cab, in the working directory).</source>
        <translation>Aktualisierungspaket (Vorgabe: pellixupdate.cab, sonst .pellixupdate.cab, im Arbeitsverzeichnis).</translation>
    </message>
</context>
<context>
    <name>DiskDetailsDialog</name>
    <message>
        <source>%1 bytes of system areas to write from the backup made %2 of &apos;%3&apos; (%4, firmware %5); the data partition is left as it is.</source>
        <translation>%1 Bytes an Systembereichen werden aus der Sicherung vom %2 von „%3“ (%4, Firmware %5) geschrieben; die Datenpartition bleibt, wie sie ist.</translation>
    </message>
    <message>
        <source>%1 bytes written and read back; the data partition was left as it was.</source>
        <translation>%1 Bytes geschrieben und zurückgelesen; die Datenpartition blieb, wie sie war.</translation>
    </message>
    <message>
        <source>%1 cannot be read into a private copy in %2: %3.</source>
        <translation>%1 kann nicht in eine private Kopie in %2 gelesen werden: %3.</translation>
    </message>
    <message>
        <source>%1 does not hold a readable Pellix layout: %2.</source>
        <translation>%1 enthält keine lesbare Pellix-Aufteilung: %2.</translation>
    </message>
    <message>
        <source>%1 is damaged: its bytes are not those that were copied.</source>
        <translation>%1 ist beschädigt: ihre Bytes sind nicht die, die kopiert wurden.</translation>
    </message>
    <message>
        <source>%1 is incomplete: its description %2 is missing (a backup is the image and that file together).</source>
        <translation>%1 ist unvollständig: ihre Beschreibung %2 fehlt (eine Sicherung besteht aus dem Abbild und dieser Datei zusammen).</translation>
    </message>
    <message>
        <source>%1 is left as it is, since signatures are required and no trusted signer vouched for the backup&apos;s bytes of it.</source>
        <translation>%1 bleibt, wie sie ist, da Signaturen verlangt werden und kein vertrauenswürdiger Unterzeichner für die Bytes der Sicherung darin bürgt.</translation>
    </message>
    <message>
        <source>%1 is of another disk: its partitions lie elsewhere than the disk&apos;s.</source>
        <translation>%1 stammt von einer anderen Platte: ihre Partitionen liegen anderswo als die der Platte.</translation>
    </message>
    <message>
        <source>%1 is of another disk: the disk holds %2 bytes, the backup %3.</source>
        <translation>%1 stammt von einer anderen Platte: die Platte fasst %2 Bytes, die Sicherung %3.</translation>
    </message>
    <message>
        <source>%1 is truncated or is not the image its description names (%2 bytes expected).</source>
        <translation>%1 ist abgeschnitten oder nicht das Abbild, das ihre Beschreibung nennt (%2 Bytes erwartet).</translation>
    </message>
    <message>
        <source>%1 is written: the backup holds the image of the window&apos;s package.</source>
        <translation>%1 wird geschrieben: die Sicherung enthält das Abbild des Pakets dieses Fensters.</translation>
    </message>
    <message>
        <source>%1 may be of another disk: %2.</source>
        <translation>%1 stammt möglicherweise von einer anderen Platte: %2.</translation>
    </message>
    <message>
        <source>%1 would write into the disk&apos;s data partition: %2.</source>
        <translation>%1 würde in die Datenpartition der Platte schreiben: %2.</translation>
    </message>
    <message>
        <source>%1: its description puts the data partition elsewhere than the disk&apos;s table does.</source>
        <translation>%1: ihre Beschreibung legt die Datenpartition anderswohin als die Tabelle der Platte.</translation>
    </message>
    <message>
        <source>Checking the backup…</source>
        <translation>Die Sicherung wird geprüft…</translation>
    </message>
    <message>
        <source>Do you really want to restore the system areas of this disk from the backup made %1?</source>
        <translation>Möchten Sie die Systembereiche dieser Platte wirklich aus der Sicherung vom %1 wiederherstellen?</translation>
    </message>
    <message>
        <source>MAC address %1 on the disk, %2 in the backup</source>
        <translation>MAC-Adresse %1 auf der Platte, %2 in der Sicherung</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Press OK if you are sure you want to proceed.</source>
        <translation>Klicken Sie auf OK, wenn Sie sicher sind, dass Sie fortfahren möchten.</translation>
    </message>
    <message>
        <source>Restore…</source>
        <translation>Wiederherstellen…</translation>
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
        <source>The backup cannot be restored.</source>
        <translation>Die Sicherung kann nicht wiederhergestellt werden.</translation>
    </message>
    <message>
        <source>The description of %1 cannot be used: %2.</source>
        <translation>Die Beschreibung von %1 ist unbrauchbar: %2.</translation>
    </message>
    <message>
        <source>The disk did not take the backup after %1 bytes: it may hold part of it; run the restore again.</source>
        <translation>Die Platte hat die Sicherung nach %1 Bytes nicht mehr angenommen: sie enthält vielleicht einen Teil davon; stellen Sie sie erneut wieder her.</translation>
    </message>
    <message>
        <source>The disk has a partition table that Linux would read otherwise, so nothing says where its data partition lies.</source>
        <translation>Die Platte hat eine Partitionstabelle, die Linux anders lesen würde; daher sagt nichts, wo ihre Datenpartition liegt.</translation>
    </message>
    <message>
        <source>The disk has no readable partition table, so nothing says where its data partition lies.</source>
        <translation>Die Platte hat keine lesbare Partitionstabelle; daher sagt nichts, wo ihre Datenpartition liegt.</translation>
    </message>
    <message>
        <source>The firmware partition %1 (%2)</source>
        <translation>Die Firmware-Partition %1 (%2)</translation>
    </message>
    <message>
        <source>You are about to overwrite the firmware, settings and partition table of &apos;%1&apos; with those of the backup %2.</source>
        <translation>Sie sind dabei, Firmware, Einstellungen und Partitionstabelle von „%1“ mit denen der Sicherung %2 zu überschreiben.</translation>
    </message>
    <message>
        <source>a field is missing or has the wrong type</source>
        <translation>ein Feld fehlt oder hat den falschen Typ</translation>
    </message>
    <message>
        <source>a record of its partition table (block %1) lies inside the disk&apos;s data partition (%2)</source>
        <translation>ein Eintrag ihrer Partitionstabelle (Block %1) liegt in der Datenpartition der Platte (%2)</translation>
    </message>
    <message>
        <source>blocks %1 to %2</source>
        <translation>Blöcke %1 bis %2</translation>
    </message>
    <message>
        <source>it does not describe a Pellix backup</source>
        <translation>sie beschreibt keine Pellix-Sicherung</translation>
    </message>
    <message>
        <source>it is not JSON</source>
        <translation>sie ist kein JSON</translation>
    </message>
    <message>
        <source>it lists no areas or no digest</source>
        <translation>sie nennt keine Bereiche oder keine Prüfsumme</translation>
    </message>
    <message>
        <source>its %1 area (%2) lies inside the disk&apos;s data partition (%3)</source>
        <translation>ihr Bereich %1 (%2) liegt in der Datenpartition der Platte (%3)</translation>
    </message>
    <message>
        <source>its capacity is not a whole number of blocks</source>
        <translation>ihre Kapazität ist keine ganze Zahl von Blöcken</translation>
    </message>
    <message>
        <source>its data partition (%1) is not where the disk&apos;s is (%2): its partition table would move the owner&apos;s files</source>
        <translation>ihre Datenpartition (%1) liegt nicht dort, wo die der Platte liegt (%2): ihre Partitionstabelle würde die Dateien des Besitzers verschieben</translation>
    </message>
    <message>
        <source>its list of areas does not fit the disk</source>
        <translation>ihre Liste der Bereiche passt nicht zur Platte</translation>
    </message>
    <message>
        <source>its partition table holds %1 partitions where a Pellix disk has six (one more at %2)</source>
        <translation>ihre Partitionstabelle enthält %1 Partitionen, wo eine Pellix-Platte sechs hat (eine weitere bei %2)</translation>
    </message>
    <message>
        <source>no blocks at block %1</source>
        <translation>keine Blöcke bei Block %1</translation>
    </message>
    <message>
        <source>the disk&apos;s own layout cannot be read, so nothing says it is the disk of the backup</source>
        <translation>die Aufteilung der Platte selbst kann nicht gelesen werden; daher sagt nichts, dass sie die Platte der Sicherung ist</translation>
    </message>
    <message>
        <source>the disk&apos;s own record cannot be read, so nothing says it is the disk of the backup</source>
        <translation>der Eintrag der Platte selbst kann nicht gelesen werden; daher sagt nichts, dass sie die Platte der Sicherung ist</translation>
    </message>
    <message>
        <source>the file could not be read or written</source>
        <translation>die Datei konnte nicht gelesen oder geschrieben werden</translation>
    </message>
    <message>
        <source>unique ID %1 on the disk, %2 in the backup</source>
        <translation>eindeutige ID %1 auf der Platte, %2 in der Sicherung</translation>
    </message>
    <message>
        <source>%1 bytes of the disk were copied into %2, and its description into %3. Both hold the disk&apos;s users and passwords: only you can read them.</source>
        <translation>%1 Bytes der Platte wurden nach %2 kopiert, ihre Beschreibung nach %3. Beide enthalten die Benutzer und Passwörter der Platte: nur Sie können sie lesen.</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2; the image %3 is there but without its description it cannot be restored</source>
        <translation>%1 kann nicht geschrieben werden: %2; das Abbild %3 ist vorhanden, kann ohne seine Beschreibung aber nicht wiederhergestellt werden</translation>
    </message>
    <message>
        <source>%1 exists.</source>
        <translation>%1 ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>Back up the disk</source>
        <translation>Platte sichern</translation>
    </message>
    <message>
        <source>Back up…</source>
        <translation>Sichern…</translation>
    </message>
    <message>
        <source>Backing up the disk…</source>
        <translation>Die Platte wird gesichert…</translation>
    </message>
    <message>
        <source>Backing up: %1 of %2 MiB</source>
        <translation>Sicherung: %1 von %2 MiB</translation>
    </message>
    <message>
        <source>Disk images (*.img);;All files (*)</source>
        <translation>Plattenabbilder (*.img);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>No file was left behind.</source>
        <translation>Es wurde keine Datei zurückgelassen.</translation>
    </message>
    <message>
        <source>Replace it with the new backup?</source>
        <translation>Durch die neue Sicherung ersetzen?</translation>
    </message>
    <message>
        <source>Restore the disk from a backup</source>
        <translation>Platte aus einer Sicherung wiederherstellen</translation>
    </message>
    <message>
        <source>The disk&apos;s layout cannot be read (%1): the whole disk is copied.</source>
        <translation>Die Aufteilung der Platte kann nicht gelesen werden (%1): die ganze Platte wird kopiert.</translation>
    </message>
    <message>
        <source>There is not enough space for %1: the copy needs up to %2, %3 are free.</source>
        <translation>Für %1 ist nicht genug Platz: die Kopie braucht bis zu %2, frei sind %3.</translation>
    </message>
    <message>
        <source>#</source>
        <translation>#</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2 Bytes)</translation>
    </message>
    <message>
        <source>%1 (read-only)</source>
        <translation>%1 (nur lesen)</translation>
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
        <source>%1: differs from block %2 of the disk (block %3 of its partition)</source>
        <translation>%1: unterscheidet sich ab Block %2 der Platte (Block %3 seiner Partition)</translation>
    </message>
    <message>
        <source>%1: matches</source>
        <translation>%1: stimmt überein</translation>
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
        <source>Address:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Sicherung</translation>
    </message>
    <message>
        <source>Blocks</source>
        <translation>Blöcke</translation>
    </message>
    <message>
        <source>Capacity:</source>
        <translation>Kapazität:</translation>
    </message>
    <message>
        <source>DHCP:</source>
        <translation>DHCP:</translation>
    </message>
    <message>
        <source>DNS servers:</source>
        <translation>DNS-Server:</translation>
    </message>
    <message>
        <source>Details of the disk</source>
        <translation>Details der Platte</translation>
    </message>
    <message>
        <source>Firmware:</source>
        <translation>Firmware:</translation>
    </message>
    <message>
        <source>First block</source>
        <translation>Erster Block</translation>
    </message>
    <message>
        <source>Gateway:</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>It did not end: it was cut short, or it is still running.</source>
        <translation>Nicht beendet: abgebrochen, oder es läuft noch.</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Aufteilung</translation>
    </message>
    <message>
        <source>Layout damage: %1 Update and reset are refused.</source>
        <translation>Beschädigte Aufteilung: %1 Aktualisieren und Zurücksetzen werden abgelehnt.</translation>
    </message>
    <message>
        <source>MAC address:</source>
        <translation>MAC-Adresse:</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Netmask:</source>
        <translation>Netzmaske:</translation>
    </message>
    <message>
        <source>No operation on this disk is recorded.</source>
        <translation>Für diese Platte ist kein Vorgang verzeichnet.</translation>
    </message>
    <message>
        <source>Open a package to verify the disk against it.</source>
        <translation>Öffnen Sie ein Paket, um die Platte damit zu prüfen.</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>Vorgang</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Reading %1 back (%2%)</source>
        <translation>%1 wird zurückgelesen (%2%)</translation>
    </message>
    <message>
        <source>Reading the disk…</source>
        <translation>Die Platte wird gelesen…</translation>
    </message>
    <message>
        <source>Settings reset</source>
        <translation>Zurücksetzen der Einstellungen</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellung</translation>
    </message>
    <message>
        <source>Role</source>
        <translation>Rolle</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Begonnen</translation>
    </message>
    <message>
        <source>The disk cannot be read: %1</source>
        <translation>Die Platte kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>The disk does not hold package %1: %2.</source>
        <translation>Die Platte enthält das Paket %1 nicht: %2.</translation>
    </message>
    <message>
        <source>The disk holds package %1.</source>
        <translation>Die Platte enthält das Paket %1.</translation>
    </message>
    <message>
        <source>The package cannot be read: %1</source>
        <translation>Das Paket kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>Unique ID:</source>
        <translation>Eindeutige ID:</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>Users:</source>
        <translation>Benutzer:</translation>
    </message>
    <message>
        <source>Verify</source>
        <translation>Prüfen</translation>
    </message>
    <message>
        <source>Verifying the disk…</source>
        <translation>Die Platte wird geprüft…</translation>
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
        <source>WINS:</source>
        <translation>WINS:</translation>
    </message>
    <message>
        <source>Warning: %1</source>
        <translation>Warnung: %1</translation>
    </message>
    <message>
        <source>its version record says %1</source>
        <translation>ihr Versionseintrag lautet %1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>on</source>
        <translation>ein</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>QObject</name>
    <message>
        <source>The installer of the system components is missing from %1. Please reinstall the updater.</source>
        <translation>Das Installationsprogramm der Systemkomponenten fehlt in %1. Bitte installieren Sie das Aktualisierungsprogramm neu.</translation>
    </message>
    <message>
        <source>The installation of the required system components cannot be done.</source>
        <translation>Die benötigten Systemkomponenten können nicht installiert werden.</translation>
    </message>
    <message>
        <source>%1, which asks for the administrator's permission, is not installed.</source>
        <translation>%1, das die Erlaubnis des Administrators einholt, ist nicht installiert.</translation>
    </message>
    <message>
        <source>%1, which asks for the administrator's permission, could not be started.</source>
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
        <translation>Sie verwenden ein Pellix-Laufwerk zum ersten Mal mit diesem Computer.</translation>
    </message>
    <message>
        <source>The use of the Pellix drive requires the installation of new system components.
Please click on the 'Install' button to authorize installation of these components.</source>
        <translation>Für die Verwendung des Pellix-Laufwerks müssen neue Systemkomponenten installiert werden.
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
        <translation>Gerätename wird zurückgesetzt</translation>
    </message>
    <message>
        <source>Updating %1 (%2%)</source>
        <translation>%1 wird aktualisiert (%2 %)</translation>
    </message>
</context>
<context>
    <name>cPellixUpdater</name>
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
        <source>the signer's certificate is not trusted</source>
        <translation>dem Zertifikat des Unterzeichners wird nicht vertraut</translation>
    </message>
    <message>
        <source>the signer's certificate has expired</source>
        <translation>das Zertifikat des Unterzeichners ist abgelaufen</translation>
    </message>
    <message>
        <source>the signer's certificate is not valid yet</source>
        <translation>das Zertifikat des Unterzeichners ist noch nicht gültig</translation>
    </message>
    <message>
        <source>the signer's certificate is not meant for code signing</source>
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
        <source>You are about to %1 device '%2'</source>
        <translation>Sie sind dabei, für das Gerät „%2“ „%1“ auszuführen</translation>
    </message>
    <message>
        <source>Press OK if you are sure you want to proceed.</source>
        <translation>Klicken Sie auf OK, wenn Sie sicher fortfahren möchten.</translation>
    </message>
    <message>
        <source>Pellix's version is now %1.%2.</source>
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
        <source>You are about to reset settings of '%1'.</source>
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
        <source>The updater's settings cannot be read, so only signed packages are accepted.</source>
        <translation>Die Einstellungen des Aktualisierungsprogramms können nicht gelesen werden, daher werden nur signierte Pakete angenommen.</translation>
    </message>
    <message>
        <source>Only signed packages are accepted on this computer.</source>
        <translation>Auf diesem Computer werden nur signierte Pakete angenommen.</translation>
    </message>
    <message>
        <source>The package's signature is not valid.</source>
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
</context>
<context>
    <name>cPellixUpdaterClass</name>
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
        <translation>Liste der Pellix-Geräte</translation>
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
        <source>Reset Pellix's settings to factory default</source>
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
        <source>Notice</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Remarks on the package and the chosen disk</source>
        <translation>Hinweise zum Paket und zur ausgewählten Platte</translation>
    </message>
</context>
</TS>
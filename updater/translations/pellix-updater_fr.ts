<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>QObject</name>
    <message>
        <source>The installer of the system components is missing from %1. Please reinstall the updater.</source>
        <translation>Le programme d'installation des composants système est absent de %1. Veuillez réinstaller le programme de mise à jour.</translation>
    </message>
    <message>
        <source>The installation of the required system components cannot be done.</source>
        <translation>Les composants système nécessaires ne peuvent pas être installés.</translation>
    </message>
    <message>
        <source>%1, which asks for the administrator's permission, is not installed.</source>
        <translation>%1, qui demande l'autorisation de l'administrateur, n'est pas installé.</translation>
    </message>
    <message>
        <source>%1, which asks for the administrator's permission, could not be started.</source>
        <translation>%1, qui demande l'autorisation de l'administrateur, n'a pas pu être lancé.</translation>
    </message>
    <message>
        <source>The authorisation was not given in time.</source>
        <translation>L'autorisation n'a pas été donnée à temps.</translation>
    </message>
    <message>
        <source>The authorisation was refused.</source>
        <translation>L'autorisation a été refusée.</translation>
    </message>
    <message>
        <source>The installer failed (exit status %1); its output is in the log.</source>
        <translation>Le programme d'installation a échoué (code de sortie %1) ; sa sortie figure dans le journal.</translation>
    </message>
    <message>
        <source>To install them by hand, run this command as root:</source>
        <translation>Pour les installer à la main, exécutez cette commande en tant que root :</translation>
    </message>
    <message>
        <source>This is the first time you use Pellix drive with this computer.</source>
        <translation>C'est la première fois que vous utilisez un disque Pellix avec cet ordinateur.</translation>
    </message>
    <message>
        <source>The use of the Pellix drive requires the installation of new system components.
Please click on the 'Install' button to authorize installation of these components.</source>
        <translation>L'utilisation du disque Pellix nécessite l'installation de nouveaux composants système.
Veuillez cliquer sur le bouton « Installer » pour autoriser l'installation de ces composants.</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installer</translation>
    </message>
    <message>
        <source>System component installation error.</source>
        <translation>Erreur lors de l'installation des composants système.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
</context>
<context>
    <name>cPellixThread</name>
    <message>
        <source>Clearing users list</source>
        <translation>Effacement de la liste des utilisateurs</translation>
    </message>
    <message>
        <source>Reset network settings</source>
        <translation>Réinitialisation des réglages réseau</translation>
    </message>
    <message>
        <source>Reset device name</source>
        <translation>Réinitialisation du nom de l'appareil</translation>
    </message>
    <message>
        <source>Updating %1 (%2%)</source>
        <translation>Mise à jour de %1 (%2 %)</translation>
    </message>
</context>
<context>
    <name>cPellixUpdater</name>
    <message>
        <source>the signature is valid</source>
        <translation>la signature est valide</translation>
    </message>
    <message>
        <source>the package is not signed</source>
        <translation>le paquet n'est pas signé</translation>
    </message>
    <message>
        <source>the package was changed after it was signed</source>
        <translation>le paquet a été modifié après sa signature</translation>
    </message>
    <message>
        <source>the signature is damaged</source>
        <translation>la signature est endommagée</translation>
    </message>
    <message>
        <source>the signature or the package cannot be read</source>
        <translation>la signature ou le paquet ne peut pas être lu</translation>
    </message>
    <message>
        <source>the signer's certificate is not trusted</source>
        <translation>le certificat du signataire n'est pas reconnu comme fiable</translation>
    </message>
    <message>
        <source>the signer's certificate has expired</source>
        <translation>le certificat du signataire a expiré</translation>
    </message>
    <message>
        <source>the signer's certificate is not valid yet</source>
        <translation>le certificat du signataire n'est pas encore valide</translation>
    </message>
    <message>
        <source>the signer's certificate is not meant for code signing</source>
        <translation>le certificat du signataire n'est pas destiné à la signature de code</translation>
    </message>
    <message>
        <source>Pellix updater - package %1.%2</source>
        <translation>Mise à jour Pellix - paquet %1.%2</translation>
    </message>
    <message>
        <source>Pellix updater - OEM package %1.%2</source>
        <translation>Mise à jour Pellix - paquet OEM %1.%2</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
    <message>
        <source>Downgrade</source>
        <translation>Rétrograder</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>%1 Pellix ...</source>
        <translation>Pellix : %1 ...</translation>
    </message>
    <message>
        <source>Do you really want to %1 the selected Pellix?</source>
        <translation>Voulez-vous vraiment « %1 » le Pellix sélectionné ?</translation>
    </message>
    <message>
        <source>%1 Pellix...</source>
        <translation>Pellix : %1...</translation>
    </message>
    <message>
        <source>You are about to %1 device '%2'</source>
        <translation>Vous êtes sur le point de « %1 » l'appareil « %2 »</translation>
    </message>
    <message>
        <source>Press OK if you are sure you want to proceed.</source>
        <translation>Cliquez sur OK si vous êtes sûr de vouloir continuer.</translation>
    </message>
    <message>
        <source>Pellix's version is now %1.%2.</source>
        <translation>La version du Pellix est maintenant %1.%2.</translation>
    </message>
    <message>
        <source>N.B.: In order to finalize update, you need to reset settings.</source>
        <translation>N.B. : pour terminer la mise à jour, vous devez réinitialiser les réglages.</translation>
    </message>
    <message>
        <source>Operation complete</source>
        <translation>Opération terminée</translation>
    </message>
    <message>
        <source>Operation failed</source>
        <translation>L'opération a échoué</translation>
    </message>
    <message>
        <source>The error %1 occured during the %2 operation</source>
        <translation>L'erreur %1 s'est produite pendant l'opération « %2 »</translation>
    </message>
    <message>
        <source>Reset settings...</source>
        <translation>Réinitialiser les réglages...</translation>
    </message>
    <message>
        <source>Do you really want to reset settings to factory default?</source>
        <translation>Voulez-vous vraiment rétablir les réglages d'usine ?</translation>
    </message>
    <message>
        <source>You are about to reset settings of '%1'.</source>
        <translation>Vous êtes sur le point de réinitialiser les réglages de « %1 ».</translation>
    </message>
    <message>
        <source>Settings have been restored to factory default.</source>
        <translation>Les réglages d'usine ont été rétablis.</translation>
    </message>
    <message>
        <source>An error %1 occured during the reset operation</source>
        <translation>L'erreur %1 s'est produite pendant la réinitialisation</translation>
    </message>
    <message>
        <source>Pellix updater error...</source>
        <translation>Erreur de la mise à jour Pellix...</translation>
    </message>
    <message>
        <source>The package cannot be loaded.</source>
        <translation>Le paquet ne peut pas être chargé.</translation>
    </message>
    <message>
        <source>The package seems to be corrupted. Please reinstall the updater.</source>
        <translation>Le paquet semble endommagé. Veuillez réinstaller le programme de mise à jour.</translation>
    </message>
    <message>
        <source> - signed by %1</source>
        <translation> - signé par %1</translation>
    </message>
    <message>
        <source>The package is not signed.</source>
        <translation>Le paquet n'est pas signé.</translation>
    </message>
    <message>
        <source>The updater's settings cannot be read, so only signed packages are accepted.</source>
        <translation>Les réglages du programme de mise à jour ne peuvent pas être lus ; seuls les paquets signés sont donc acceptés.</translation>
    </message>
    <message>
        <source>Only signed packages are accepted on this computer.</source>
        <translation>Seuls les paquets signés sont acceptés sur cet ordinateur.</translation>
    </message>
    <message>
        <source>The package's signature is not valid.</source>
        <translation>La signature du paquet n'est pas valide.</translation>
    </message>
    <message>
        <source>No update is offered: nothing will be written to the disk.</source>
        <translation>Aucune mise à jour n'est proposée : rien ne sera écrit sur le disque.</translation>
    </message>
    <message>
        <source>&lt;No Pellix detected&gt;</source>
        <translation>&lt;Aucun Pellix détecté&gt;</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version :</translation>
    </message>
    <message>
        <source>should be updated</source>
        <translation>devrait être mis à jour</translation>
    </message>
    <message>
        <source>%1 (quitting when done)</source>
        <translation>%1 (fermeture à la fin)</translation>
    </message>
    <message>
        <source>Quitting when the operation ends...</source>
        <translation>Fermeture à la fin de l'opération...</translation>
    </message>
    <message>
        <source>Pellix update packages</source>
        <translation>Paquets de mise à jour Pellix</translation>
    </message>
    <message>
        <source>Open an update package</source>
        <translation>Ouvrir un paquet de mise à jour</translation>
    </message>
</context>
<context>
    <name>cPellixUpdaterClass</name>
    <message>
        <source>Pellix updater</source>
        <translation>Mise à jour Pellix</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Pellix device list</source>
        <translation>Liste des appareils Pellix</translation>
    </message>
    <message>
        <source>Update now</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Reset settings</source>
        <translation>Réinitialiser les réglages</translation>
    </message>
    <message>
        <source>Unsigned package - back up your data before you update.</source>
        <translation>Paquet non signé - sauvegardez vos données avant la mise à jour.</translation>
    </message>
    <message>
        <source>Back up your data before you update your Pellix.</source>
        <translation>Sauvegardez vos données avant de mettre à jour votre Pellix.</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version :</translation>
    </message>
    <message>
        <source>Update the Pellix firmware</source>
        <translation>Mettre à jour le micrologiciel du Pellix</translation>
    </message>
    <message>
        <source>Reset Pellix's settings to factory default</source>
        <translation>Rétablir les réglages d'usine du Pellix</translation>
    </message>
    <message>
        <source>Pellix disks</source>
        <translation>Disques Pellix</translation>
    </message>
    <message>
        <source>The attached Pellix disks; the update and the reset act on the one chosen</source>
        <translation>Les disques Pellix branchés ; la mise à jour et la réinitialisation portent sur celui qui est choisi</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Progress of the running update or reset</source>
        <translation>Progression de la mise à jour ou de la réinitialisation en cours</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Remarque</translation>
    </message>
    <message>
        <source>Remarks on the package and the chosen disk</source>
        <translation>Remarques sur le paquet et le disque choisi</translation>
    </message>
</context>
</TS>
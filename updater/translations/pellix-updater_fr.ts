<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>QObject</name>
    <message>
        <source>To install it later, start the updater again and choose Install, or run this command:</source>
        <translation>Pour l&apos;installer plus tard, relancez le programme de mise à jour et choisissez « Installer », ou exécutez cette commande :</translation>
    </message>
    <message>
        <source>Without the udev rule %1, which lets your account reach a Pellix disk, the updater cannot work and ends now.</source>
        <translation>Sans la règle udev %1, qui permet à votre compte d&apos;accéder à un disque Pellix, le programme de mise à jour ne peut pas fonctionner et se ferme maintenant.</translation>
    </message>
    <message>
        <source>The system components were not installed.</source>
        <translation>Les composants système n&apos;ont pas été installés.</translation>
    </message>
    <message>
        <source>The installer of the system components is missing from %1. Please reinstall the updater.</source>
        <translation>Le programme d&apos;installation des composants système est absent de %1. Veuillez réinstaller le programme de mise à jour.</translation>
    </message>
    <message>
        <source>The installation of the required system components cannot be done.</source>
        <translation>Les composants système nécessaires ne peuvent pas être installés.</translation>
    </message>
    <message>
        <source>%1, which asks for the administrator&apos;s permission, is not installed.</source>
        <translation>%1, qui demande l&apos;autorisation de l&apos;administrateur, n&apos;est pas installé.</translation>
    </message>
    <message>
        <source>%1, which asks for the administrator&apos;s permission, could not be started.</source>
        <translation>%1, qui demande l&apos;autorisation de l&apos;administrateur, n&apos;a pas pu être lancé.</translation>
    </message>
    <message>
        <source>The authorisation was not given in time.</source>
        <translation>L&apos;autorisation n&apos;a pas été donnée à temps.</translation>
    </message>
    <message>
        <source>The authorisation was refused.</source>
        <translation>L&apos;autorisation a été refusée.</translation>
    </message>
    <message>
        <source>The installer failed (exit status %1); its output is in the log.</source>
        <translation>Le programme d&apos;installation a échoué (code de sortie %1) ; sa sortie figure dans le journal.</translation>
    </message>
    <message>
        <source>To install them by hand, run this command as root:</source>
        <translation>Pour les installer à la main, exécutez cette commande en tant que root :</translation>
    </message>
    <message>
        <source>This is the first time you use Pellix drive with this computer.</source>
        <translation>C&apos;est la première fois que vous utilisez un disque Pellix avec cet ordinateur.</translation>
    </message>
    <message>
        <source>The use of the Pellix drive requires the installation of new system components.
Please click on the &apos;Install&apos; button to authorize installation of these components.</source>
        <translation>L&apos;utilisation du disque Pellix nécessite l&apos;installation de nouveaux composants système.
Veuillez cliquer sur le bouton « Installer » pour autoriser l&apos;installation de ces composants.</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installer</translation>
    </message>
    <message>
        <source>System component installation error.</source>
        <translation>Erreur lors de l&apos;installation des composants système.</translation>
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
    <name>QVarnoMessageBox</name>
    <message>
        <source>Answers</source>
        <translation>Réponses</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
</context>
<context>
    <name>SleepInhibitor</name>
    <message>
        <source>the system bus cannot be reached (%1)</source>
        <translation>le bus système est injoignable (%1)</translation>
    </message>
    <message>
        <source>logind did not grant an inhibitor lock (%1)</source>
        <translation>logind n&apos;a pas accordé de verrou contre la mise en veille (%1)</translation>
    </message>
    <message>
        <source>logind answered without an inhibitor descriptor</source>
        <translation>logind a répondu sans descripteur de verrou</translation>
    </message>
    <message>
        <source>the inhibitor descriptor could not be kept</source>
        <translation>le descripteur de verrou n&apos;a pas pu être conservé</translation>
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
        <translation>Réinitialisation du nom du disque</translation>
    </message>
    <message>
        <source>Updating %1 (%2%)</source>
        <translation>Mise à jour de %1 (%2 %)</translation>
    </message>
    <message>
        <source>Resetting the settings of the Pellix disk &apos;%1&apos; (%2)</source>
        <translation>Réinitialisation des réglages du disque Pellix « %1 » (%2)</translation>
    </message>
    <message>
        <source>The computer is not kept awake during the write: %1</source>
        <translation>L&apos;ordinateur n&apos;est pas maintenu éveillé pendant l&apos;écriture : %1</translation>
    </message>
    <message>
        <source>The operation is not recorded in the history: %1</source>
        <translation>L&apos;opération n&apos;est pas inscrite dans l&apos;historique : %1</translation>
    </message>
    <message>
        <source>Writing firmware %1 to the Pellix disk &apos;%2&apos; (%3)</source>
        <translation>Écriture du micrologiciel %1 sur le disque Pellix « %2 » (%3)</translation>
    </message>
    <message>
        <source>The computer is kept awake until the write is over, but closing the lid or pressing the power or sleep key may still stop it: %1</source>
        <translation>L’ordinateur reste éveillé jusqu’à la fin de l’écriture, mais fermer le couvercle ou appuyer sur la touche marche ou veille peut encore l’arrêter : %1</translation>
    </message>
    <message>
        <source>The computer is kept awake until the write is over: closing the lid or pressing the power or sleep key does not stop it.</source>
        <translation>L’ordinateur reste éveillé jusqu’à la fin de l’écriture : fermer le couvercle ou appuyer sur la touche marche ou veille ne l’arrête pas.</translation>
    </message>
</context>
<context>
    <name>cPellixUpdater</name>
    <message>
        <source>Details…</source>
        <translation>Détails…</translation>
    </message>
    <message>
        <source>Where the administrator does not require signed packages, a user may put it into %1 instead.</source>
        <translation>Si l&apos;administrateur n&apos;exige pas de paquets signés, un utilisateur peut le placer dans %1 à la place.</translation>
    </message>
    <message>
        <source>To trust this signer, an administrator puts its certificate, or the certificate of the authority that issued it, as a PEM file into %1, for example with: sudo install -D -m 644 signer.pem %1/signer.pem</source>
        <translation>Pour faire confiance à ce signataire, un administrateur place son certificat, ou celui de l&apos;autorité qui l&apos;a émis, en fichier PEM dans %1, par exemple avec : sudo install -D -m 644 signer.pem %1/signer.pem</translation>
    </message>
    <message>
        <source>Refused: %1.</source>
        <translation>Refusé : %1.</translation>
    </message>
    <message>
        <source>Certificate fingerprint (SHA-256): %1</source>
        <translation>Empreinte du certificat (SHA-256) : %1</translation>
    </message>
    <message>
        <source>Signed by: %1</source>
        <translation>Signé par : %1</translation>
    </message>
    <message>
        <source>The reset erases the disk&apos;s users, its network settings and its name: they return to the factory&apos;s.</source>
        <translation>La réinitialisation efface les utilisateurs du disque, ses réglages réseau et son nom : ils reviennent à ceux d&apos;usine.</translation>
    </message>
    <message>
        <source>It takes about %1 s at USB 2.0 speed (35 MB/s): every image is written and read back.</source>
        <translation>Cela prend environ %1 s à la vitesse de l&apos;USB 2.0 (35 Mo/s) : chaque image est écrite puis relue.</translation>
    </message>
    <message>
        <source>Keep the disk plugged in and the computer awake until the operation has finished.</source>
        <translation>Laissez le disque branché et l&apos;ordinateur éveillé jusqu&apos;à la fin de l&apos;opération.</translation>
    </message>
    <message>
        <source>Images written: %1.</source>
        <translation>Images écrites : %1.</translation>
    </message>
    <message>
        <source>From version %1 to version %2.</source>
        <translation>De la version %1 à la version %2.</translation>
    </message>
    <message>
        <source>Open an update package to update or reset this disk (Ctrl+O).</source>
        <translation>Ouvrez un paquet de mise à jour pour mettre à jour ou réinitialiser ce disque (Ctrl+O).</translation>
    </message>
    <message>
        <source>Open package…</source>
        <translation>Ouvrir un paquet…</translation>
    </message>
    <message>
        <source>No update package is open: open one to update or reset a disk (Ctrl+O).</source>
        <translation>Aucun paquet de mise à jour n&apos;est ouvert : ouvrez-en un pour mettre à jour ou réinitialiser un disque (Ctrl+O).</translation>
    </message>
    <message>
        <source>The image %1 of the package is damaged (%2).</source>
        <translation>L&apos;image %1 du paquet est endommagée (%2).</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Look for disks again</source>
        <translation>Rechercher à nouveau les disques</translation>
    </message>
    <message>
        <source>Backup complete</source>
        <translation>Sauvegarde terminée</translation>
    </message>
    <message>
        <source>Backup failed</source>
        <translation>Échec de la sauvegarde</translation>
    </message>
    <message>
        <source>Restore complete</source>
        <translation>Restauration terminée</translation>
    </message>
    <message>
        <source>Restore failed</source>
        <translation>Échec de la restauration</translation>
    </message>
    <message>
        <source>The file may have been damaged while it was downloaded: please download it again.</source>
        <translation>Le fichier a peut-être été endommagé lors du téléchargement : veuillez le télécharger à nouveau.</translation>
    </message>
    <message>
        <source>The table of contents of the package is damaged.</source>
        <translation>La table des matières du paquet est endommagée.</translation>
    </message>
    <message>
        <source>The file is incomplete or has been altered: it does not end where the package ends.</source>
        <translation>Le fichier est incomplet ou a été modifié : il ne se termine pas là où le paquet se termine.</translation>
    </message>
    <message>
        <source>The file is not a Pellix update package, or it is incomplete.</source>
        <translation>Le fichier n&apos;est pas un paquet de mise à jour Pellix, ou il est incomplet.</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>Le fichier ne peut pas être lu.</translation>
    </message>
    <message>
        <source>The file names no firmware version.</source>
        <translation>Le fichier n&apos;indique aucune version de micrologiciel.</translation>
    </message>
    <message>
        <source>the signature is valid</source>
        <translation>la signature est valide</translation>
    </message>
    <message>
        <source>the package is not signed</source>
        <translation>le paquet n&apos;est pas signé</translation>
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
        <source>the signer&apos;s certificate is not trusted</source>
        <translation>le certificat du signataire n&apos;est pas reconnu comme fiable</translation>
    </message>
    <message>
        <source>the signer&apos;s certificate has expired</source>
        <translation>le certificat du signataire a expiré</translation>
    </message>
    <message>
        <source>the signer&apos;s certificate is not valid yet</source>
        <translation>le certificat du signataire n&apos;est pas encore valide</translation>
    </message>
    <message>
        <source>the signer&apos;s certificate is not meant for code signing</source>
        <translation>le certificat du signataire n&apos;est pas destiné à la signature de code</translation>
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
        <source>You are about to %1 device &apos;%2&apos;</source>
        <translation>Vous êtes sur le point de « %1 » le disque « %2 »</translation>
    </message>
    <message>
        <source>Press OK if you are sure you want to proceed.</source>
        <translation>Cliquez sur OK si vous êtes sûr de vouloir continuer.</translation>
    </message>
    <message>
        <source>Pellix&apos;s version is now %1.%2.</source>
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
        <translation>L&apos;opération a échoué</translation>
    </message>
    <message>
        <source>The error %1 occured during the %2 operation</source>
        <translation>L&apos;erreur %1 s&apos;est produite pendant l&apos;opération « %2 »</translation>
    </message>
    <message>
        <source>Reset settings...</source>
        <translation>Réinitialiser les réglages...</translation>
    </message>
    <message>
        <source>Do you really want to reset settings to factory default?</source>
        <translation>Voulez-vous vraiment rétablir les réglages d&apos;usine ?</translation>
    </message>
    <message>
        <source>You are about to reset settings of &apos;%1&apos;.</source>
        <translation>Vous êtes sur le point de réinitialiser les réglages de « %1 ».</translation>
    </message>
    <message>
        <source>Settings have been restored to factory default.</source>
        <translation>Les réglages d&apos;usine ont été rétablis.</translation>
    </message>
    <message>
        <source>An error %1 occured during the reset operation</source>
        <translation>L&apos;erreur %1 s&apos;est produite pendant la réinitialisation</translation>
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
        <translation>Le paquet n&apos;est pas signé.</translation>
    </message>
    <message>
        <source>Only signed packages are accepted on this computer.</source>
        <translation>Seuls les paquets signés sont acceptés sur cet ordinateur.</translation>
    </message>
    <message>
        <source>The package&apos;s signature is not valid.</source>
        <translation>La signature du paquet n&apos;est pas valide.</translation>
    </message>
    <message>
        <source>No update is offered: nothing will be written to the disk.</source>
        <translation>Aucune mise à jour n&apos;est proposée : rien ne sera écrit sur le disque.</translation>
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
        <translation>Fermeture à la fin de l&apos;opération...</translation>
    </message>
    <message>
        <source>Pellix update packages</source>
        <translation>Paquets de mise à jour Pellix</translation>
    </message>
    <message>
        <source>Open an update package</source>
        <translation>Ouvrir un paquet de mise à jour</translation>
    </message>
    <message>
        <source>last update to %1 was interrupted on %2: run it again</source>
        <translation>la dernière mise à jour vers %1 a été interrompue le %2 : relancez-la</translation>
    </message>
    <message>
        <source>last reset was interrupted on %1: run it again</source>
        <translation>la dernière réinitialisation a été interrompue le %1 : relancez-la</translation>
    </message>
    <message>
        <source>block %1</source>
        <translation>bloc %1</translation>
    </message>
    <message>
        <source>blocks %1 to %2</source>
        <translation>blocs %1 à %2</translation>
    </message>
    <message>
        <source>the extended boot record at block %1</source>
        <translation>l&apos;enregistrement d&apos;amorçage étendu au bloc %1</translation>
    </message>
    <message>
        <source>the partition at %1</source>
        <translation>la partition aux %1</translation>
    </message>
    <message>
        <source>the end of the disk</source>
        <translation>la fin du disque</translation>
    </message>
    <message>
        <source>the master boot record (%1)</source>
        <translation>l&apos;enregistrement d&apos;amorçage principal (%1)</translation>
    </message>
    <message>
        <source>the map sector (%1)</source>
        <translation>le secteur de carte (%1)</translation>
    </message>
    <message>
        <source>the network configuration area (%1)</source>
        <translation>la zone de configuration réseau (%1)</translation>
    </message>
    <message>
        <source>the user database area (%1)</source>
        <translation>la zone de la base des utilisateurs (%1)</translation>
    </message>
    <message>
        <source>the first partition (%1)</source>
        <translation>la première partition (%1)</translation>
    </message>
    <message>
        <source>the kernel partition (%1)</source>
        <translation>la partition du noyau (%1)</translation>
    </message>
    <message>
        <source>the root file system partition (%1)</source>
        <translation>la partition du système de fichiers racine (%1)</translation>
    </message>
    <message>
        <source>the ConfLog partition (%1)</source>
        <translation>la partition ConfLog (%1)</translation>
    </message>
    <message>
        <source>the LogOn partition (%1)</source>
        <translation>la partition LogOn (%1)</translation>
    </message>
    <message>
        <source>the data partition (%1)</source>
        <translation>la partition de données (%1)</translation>
    </message>
    <message>
        <source>The disk&apos;s layout is damaged: %1 is empty.</source>
        <translation>L&apos;organisation du disque est endommagée : %1 est vide.</translation>
    </message>
    <message>
        <source>The disk&apos;s layout is damaged: %1 reaches past the end of the disk (%2 blocks).</source>
        <translation>L&apos;organisation du disque est endommagée : %1 dépasse la fin du disque (%2 blocs).</translation>
    </message>
    <message>
        <source>The disk&apos;s layout is damaged: %1 overlaps %2.</source>
        <translation>L&apos;organisation du disque est endommagée : %1 empiète sur %2.</translation>
    </message>
    <message>
        <source>This disk cannot be written safely.</source>
        <translation>Ce disque ne peut pas être écrit sans risque.</translation>
    </message>
    <message>
        <source>Nothing was written to the disk.</source>
        <translation>Rien n&apos;a été écrit sur le disque.</translation>
    </message>
    <message>
        <source>The disk is busy.</source>
        <translation>Le disque est occupé.</translation>
    </message>
    <message>
        <source>Another program is updating this disk. Wait until it has finished, then try again.</source>
        <translation>Un autre programme met à jour ce disque. Attendez qu&apos;il ait terminé, puis réessayez.</translation>
    </message>
    <message>
        <source>The disk cannot be locked.</source>
        <translation>Le disque ne peut pas être verrouillé.</translation>
    </message>
    <message>
        <source>Without its lock another program could write to it at the same time, so nothing was written: %1.</source>
        <translation>Sans verrou, un autre programme pourrait y écrire en même temps ; rien n&apos;a donc été écrit : %1.</translation>
    </message>
    <message>
        <source>%1 - busy</source>
        <translation>%1 - occupé</translation>
    </message>
    <message>
        <source>damaged layout: it cannot be updated or reset</source>
        <translation>organisation endommagée : ni mise à jour ni réinitialisation possibles</translation>
    </message>
    <message>
        <source>Busy: another program is updating this disk</source>
        <translation>Occupé : un autre programme met à jour ce disque</translation>
    </message>
    <message>
        <source>last restore was interrupted on %1: run it again</source>
        <translation>la dernière restauration a été interrompue le %1 : relancez-la</translation>
    </message>
    <message>
        <source>Looking for Pellix disks…</source>
        <translation>Recherche des disques Pellix…</translation>
    </message>
    <message>
        <source>%1 - not responding</source>
        <translation>%1 - ne répond pas</translation>
    </message>
    <message>
        <source>Not responding: the disk does not answer</source>
        <translation>Pas de réponse : le disque ne répond pas</translation>
    </message>
    <message>
        <source>the package cannot be opened (%1)</source>
        <translation>le paquet ne peut pas être ouvert (%1)</translation>
    </message>
    <message>
        <source>the package is not a regular file</source>
        <translation>le paquet n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>the file is larger than any update package can be (%1 MiB; at most %2 MiB)</source>
        <translation>le fichier est plus grand que ne peut l&apos;être un paquet de mise à jour (%1 Mio ; au plus %2 Mio)</translation>
    </message>
    <message>
        <source>no folder can hold a private copy of the package (%1: %2)</source>
        <translation>aucun dossier ne peut recevoir une copie privée du paquet (%1 : %2)</translation>
    </message>
    <message>
        <source>there is no room for a private copy of the package (%1 MiB) in %2</source>
        <translation>il n&apos;y a pas de place pour une copie privée du paquet (%1 Mio) dans %2</translation>
    </message>
    <message>
        <source>the package could not be read to its end (%1)</source>
        <translation>le paquet n&apos;a pas pu être lu jusqu&apos;au bout (%1)</translation>
    </message>
    <message>
        <source>the private copy of the package in %1 could not be written (%2)</source>
        <translation>la copie privée du paquet dans %1 n&apos;a pas pu être écrite (%2)</translation>
    </message>
    <message>
        <source>the file is not an update package</source>
        <translation>le fichier n&apos;est pas un paquet de mise à jour</translation>
    </message>
    <message>
        <source>%1 cannot be looked at (%2), so signed packages are required and only the certificates in %3 are trusted</source>
        <translation>%1 ne peut pas être examiné (%2) : les paquets signés sont donc exigés et seuls les certificats de %3 sont de confiance</translation>
    </message>
    <message>
        <source>%1 is not a plain file, so signed packages are required and only the certificates in %2 are trusted</source>
        <translation>%1 n&apos;est pas un fichier ordinaire : les paquets signés sont donc exigés et seuls les certificats de %2 sont de confiance</translation>
    </message>
    <message>
        <source>%1 is larger than a settings file can be, so signed packages are required and only the certificates in %2 are trusted</source>
        <translation>%1 est plus grand qu&apos;un fichier de réglages ne peut l&apos;être : les paquets signés sont donc exigés et seuls les certificats de %2 sont de confiance</translation>
    </message>
    <message>
        <source>%1 cannot be read or its RequireSignature is not true or false, so signed packages are required and only the certificates in %2 are trusted</source>
        <translation>%1 ne peut pas être lu ou son RequireSignature n&apos;est ni true ni false : les paquets signés sont donc exigés et seuls les certificats de %2 sont de confiance</translation>
    </message>
    <message>
        <source>the administrator requires signed packages (RequireSignature=true in %1) and trusts only the certificates in %2</source>
        <translation>l&apos;administrateur exige des paquets signés (RequireSignature=true dans %1) et ne fait confiance qu&apos;aux certificats de %2</translation>
    </message>
    <message>
        <source>%1 does not belong to root</source>
        <translation>%1 n&apos;appartient pas à root</translation>
    </message>
    <message>
        <source>%1 can be changed by other users</source>
        <translation>%1 peut être modifié par d&apos;autres utilisateurs</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 n&apos;est pas un dossier</translation>
    </message>
    <message>
        <source>the links at %1 lead nowhere</source>
        <translation>les liens à %1 ne mènent nulle part</translation>
    </message>
    <message>
        <source>%1 cannot be looked at (%2)</source>
        <translation>%1 ne peut pas être examiné (%2)</translation>
    </message>
    <message>
        <source>the administrator&apos;s trusted certificates in %1 are not used, since %2</source>
        <translation>les certificats de confiance de l&apos;administrateur dans %1 ne sont pas utilisés, car %2</translation>
    </message>
    <message>
        <source>Nothing will be written to the disk.</source>
        <translation>Rien ne sera écrit sur le disque.</translation>
    </message>
    <message>
        <source>while checking the image %1</source>
        <translation>pendant la vérification de l&apos;image %1</translation>
    </message>
    <message>
        <source>while writing %1</source>
        <translation>pendant l&apos;écriture de %1</translation>
    </message>
    <message>
        <source>before it began, at the disk&apos;s lock</source>
        <translation>avant de commencer, au verrou du disque</translation>
    </message>
    <message>
        <source>before it began, at the update package</source>
        <translation>avant de commencer, au paquet de mise à jour</translation>
    </message>
    <message>
        <source>before it began, at the package&apos;s signature</source>
        <translation>avant de commencer, à la signature du paquet</translation>
    </message>
    <message>
        <source>while opening the disk</source>
        <translation>pendant l&apos;ouverture du disque</translation>
    </message>
    <message>
        <source>while checking the disk&apos;s layout</source>
        <translation>pendant la vérification de l&apos;organisation du disque</translation>
    </message>
    <message>
        <source>before it began, at the confirmation</source>
        <translation>avant de commencer, à la confirmation</translation>
    </message>
    <message>
        <source>while recording the new version</source>
        <translation>pendant l&apos;enregistrement de la nouvelle version</translation>
    </message>
    <message>
        <source>while clearing the users list</source>
        <translation>pendant l&apos;effacement de la liste des utilisateurs</translation>
    </message>
    <message>
        <source>while writing the network settings</source>
        <translation>pendant l&apos;écriture des réglages réseau</translation>
    </message>
    <message>
        <source>while writing the device name</source>
        <translation>pendant l&apos;écriture du nom du disque</translation>
    </message>
    <message>
        <source>while writing the backup to the disk</source>
        <translation>pendant l&apos;écriture de la sauvegarde sur le disque</translation>
    </message>
    <message>
        <source>while reading the disk</source>
        <translation>pendant la lecture du disque</translation>
    </message>
    <message>
        <source>at the step %1</source>
        <translation>à l&apos;étape %1</translation>
    </message>
    <message>
        <source>the update</source>
        <translation>la mise à jour</translation>
    </message>
    <message>
        <source>the reset</source>
        <translation>la réinitialisation</translation>
    </message>
    <message>
        <source>the restore</source>
        <translation>la restauration</translation>
    </message>
    <message>
        <source>the backup</source>
        <translation>la sauvegarde</translation>
    </message>
    <message>
        <source>Plug the disk in and run %1 again.</source>
        <translation>Branchez le disque et relancez %1.</translation>
    </message>
    <message>
        <source>Unplug the disk, plug it in again and run %1 again.</source>
        <translation>Débranchez le disque, rebranchez-le et relancez %1.</translation>
    </message>
    <message>
        <source>Run %1 again; should it fail again, the disk may be failing.</source>
        <translation>Relancez %1 ; si l&apos;opération échoue encore, le disque est peut-être défaillant.</translation>
    </message>
    <message>
        <source>Get the update package again: this copy is damaged.</source>
        <translation>Procurez-vous à nouveau le paquet de mise à jour : cette copie est endommagée.</translation>
    </message>
    <message>
        <source>This package is not made for this disk.</source>
        <translation>Ce paquet n&apos;est pas fait pour ce disque.</translation>
    </message>
    <message>
        <source>Wait until the other program has finished, then try again.</source>
        <translation>Attendez que l&apos;autre programme ait terminé, puis réessayez.</translation>
    </message>
    <message>
        <source>Without its lock another program could write to the disk at the same time.</source>
        <translation>Sans son verrou, un autre programme pourrait écrire sur le disque en même temps.</translation>
    </message>
    <message>
        <source>Use a package signed by a trusted signer.</source>
        <translation>Utilisez un paquet signé par un signataire de confiance.</translation>
    </message>
    <message>
        <source>Give an update package that opens.</source>
        <translation>Indiquez un paquet de mise à jour qui s&apos;ouvre.</translation>
    </message>
    <message>
        <source>Check that it is a Pellix disk.</source>
        <translation>Vérifiez qu&apos;il s&apos;agit d&apos;un disque Pellix.</translation>
    </message>
    <message>
        <source>To get access, install the Pellix access rule (the pellix-updater package installs it, the window offers it at start), join the group that owns the disk&apos;s node (usually &quot;disk&quot;), or run the command with sudo.</source>
        <translation>Pour obtenir l&apos;accès, installez la règle d&apos;accès Pellix (le paquet pellix-updater l&apos;installe, la fenêtre la propose au démarrage), rejoignez le groupe propriétaire du nœud du disque (en général « disk ») ou lancez la commande avec sudo.</translation>
    </message>
    <message>
        <source>Nothing was changed.</source>
        <translation>Rien n&apos;a été modifié.</translation>
    </message>
    <message>
        <source>the disk was unplugged</source>
        <translation>le disque a été débranché</translation>
    </message>
    <message>
        <source>the disk stopped answering</source>
        <translation>le disque ne répond plus</translation>
    </message>
    <message>
        <source>the disk refused a command</source>
        <translation>le disque a refusé une commande</translation>
    </message>
    <message>
        <source>the disk did not keep what was written</source>
        <translation>le disque n&apos;a pas conservé ce qui a été écrit</translation>
    </message>
    <message>
        <source>the image is damaged</source>
        <translation>l&apos;image est endommagée</translation>
    </message>
    <message>
        <source>the image is larger than its partition</source>
        <translation>l&apos;image est plus grande que sa partition</translation>
    </message>
    <message>
        <source>another program is updating the disk</source>
        <translation>un autre programme met à jour le disque</translation>
    </message>
    <message>
        <source>the disk cannot be locked</source>
        <translation>le disque ne peut pas être verrouillé</translation>
    </message>
    <message>
        <source>the disk&apos;s layout is damaged</source>
        <translation>l&apos;organisation du disque est endommagée</translation>
    </message>
    <message>
        <source>the package&apos;s signature was refused</source>
        <translation>la signature du paquet a été refusée</translation>
    </message>
    <message>
        <source>there is no usable update package</source>
        <translation>il n&apos;y a pas de paquet de mise à jour utilisable</translation>
    </message>
    <message>
        <source>the question was declined</source>
        <translation>la question a été déclinée</translation>
    </message>
    <message>
        <source>the disk does not read as a Pellix disk</source>
        <translation>le disque ne se lit pas comme un disque Pellix</translation>
    </message>
    <message>
        <source>this user may not write to the disk</source>
        <translation>cet utilisateur n&apos;a pas le droit d&apos;écrire sur le disque</translation>
    </message>
    <message>
        <source>the disk could not be read or written</source>
        <translation>le disque n&apos;a pas pu être lu ou écrit</translation>
    </message>
    <message>
        <source>The update</source>
        <translation>La mise à jour</translation>
    </message>
    <message>
        <source>The reset</source>
        <translation>La réinitialisation</translation>
    </message>
    <message>
        <source>The restore</source>
        <translation>La restauration</translation>
    </message>
    <message>
        <source>The backup</source>
        <translation>La sauvegarde</translation>
    </message>
    <message>
        <source>%1 stopped %2: %3.</source>
        <translation>%1 s&apos;est arrêtée %2 : %3.</translation>
    </message>
    <message>
        <source>%1 is empty</source>
        <translation>%1 est vide</translation>
    </message>
    <message>
        <source>%1 reaches past the end of the disk (%2 blocks)</source>
        <translation>%1 dépasse la fin du disque (%2 blocs)</translation>
    </message>
    <message>
        <source>%1 overlaps %2</source>
        <translation>%1 empiète sur %2</translation>
    </message>
    <message>
        <source>before it began, at the backup</source>
        <translation>avant de commencer, à la sauvegarde</translation>
    </message>
    <message>
        <source>Restore a whole backup made of this disk.</source>
        <translation>Restaurez une sauvegarde complète faite de ce disque.</translation>
    </message>
    <message>
        <source>Make room or choose another place for the file, then run %1 again.</source>
        <translation>Libérez de la place ou choisissez un autre endroit pour le fichier, puis relancez %1.</translation>
    </message>
    <message>
        <source>the disk read the same bytes differently from one read to the next</source>
        <translation>le disque a lu les mêmes octets différemment d’une lecture à l’autre</translation>
    </message>
    <message>
        <source>Check the disk&apos;s cable and adapter (try another port), then run %1 again.</source>
        <translation>Vérifiez le câble et l’adaptateur du disque (essayez un autre port), puis relancez %1.</translation>
    </message>
    <message>
        <source>the backup was refused</source>
        <translation>la sauvegarde a été refusée</translation>
    </message>
    <message>
        <source>the file could not be read or written</source>
        <translation>le fichier n’a pas pu être lu ou écrit</translation>
    </message>
    <message>
        <source>the package cannot be read for several disks at once (%1)</source>
        <translation>le paquet ne peut pas être lu pour plusieurs disques à la fois (%1)</translation>
    </message>
    <message>
        <source>does not open: %1</source>
        <translation>ne s&apos;ouvre pas : %1</translation>
    </message>
    <message>
        <source>its firmware is %1 already; choose it alone in the list to restore it</source>
        <translation>son micrologiciel est déjà en %1 ; choisissez-le seul dans la liste pour le restaurer</translation>
    </message>
    <message>
        <source>its firmware %1 is newer than the package&apos;s %2; choose it alone in the list to downgrade it</source>
        <translation>son micrologiciel %1 est plus récent que le %2 du paquet ; choisissez-le seul dans la liste pour le rétrograder</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>%1: from %2 to %3</source>
        <translation>%1 : de %2 à %3</translation>
    </message>
    <message>
        <source>Update all Pellix disks...</source>
        <translation>Mettre à jour tous les disques Pellix...</translation>
    </message>
    <message>
        <source>Left as they are:</source>
        <translation>Laissés tels quels :</translation>
    </message>
    <message>
        <source>No disk of the list is to be updated.</source>
        <translation>Aucun disque de la liste n&apos;est à mettre à jour.</translation>
    </message>
    <message>
        <source>To be updated:</source>
        <translation>À mettre à jour :</translation>
    </message>
    <message>
        <source>Keep every disk plugged in and the computer on until all have finished.</source>
        <translation>Laissez chaque disque branché et l&apos;ordinateur allumé jusqu&apos;à ce que tous aient fini.</translation>
    </message>
    <message>
        <source>You are about to update these Pellix disks at once.</source>
        <translation>Vous allez mettre à jour ces disques Pellix à la fois.</translation>
    </message>
    <message>
        <source>waiting for the package&apos;s check</source>
        <translation>attend la vérification du paquet</translation>
    </message>
    <message>
        <source>Progress of %1</source>
        <translation>Progression de %1</translation>
    </message>
    <message>
        <source>Progress of the update of %1</source>
        <translation>Progression de la mise à jour de %1</translation>
    </message>
    <message>
        <source>Updating every disk of the list...</source>
        <translation>Mise à jour de chaque disque de la liste...</translation>
    </message>
    <message>
        <source>Not updated: %1</source>
        <translation>Non mis à jour : %1</translation>
    </message>
    <message>
        <source>Operation complete: %1 of %2 disks updated.</source>
        <translation>Opération terminée : %1 disque(s) sur %2 mis à jour.</translation>
    </message>
    <message>
        <source>Operation failed: %1 of %2 disks updated.</source>
        <translation>Échec de l&apos;opération : %1 disque(s) sur %2 mis à jour.</translation>
    </message>
    <message>
        <source>last update to %1 stopped on %2: run it again</source>
        <translation>la dernière mise à jour vers %1 s&apos;est arrêtée le %2 : relancez-la</translation>
    </message>
    <message>
        <source>last restore stopped on %1: run it again</source>
        <translation>la dernière restauration s&apos;est arrêtée le %1 : relancez-la</translation>
    </message>
    <message>
        <source>last reset stopped on %1: run it again</source>
        <translation>la dernière réinitialisation s&apos;est arrêtée le %1 : relancez-la</translation>
    </message>
    <message>
        <source>last update to %1 stopped %2 on %3: run it again</source>
        <comment>%2 is where it stopped: &apos;while writing RootFS&apos;</comment>
        <translation>la dernière mise à jour vers %1 s&apos;est arrêtée %2 le %3 : relancez-la</translation>
    </message>
    <message>
        <source>last restore stopped %1 on %2: run it again</source>
        <comment>%1 is where it stopped: &apos;while writing the backup to the disk&apos;</comment>
        <translation>la dernière restauration s&apos;est arrêtée %1 le %2 : relancez-la</translation>
    </message>
    <message>
        <source>last reset stopped %1 on %2: run it again</source>
        <comment>%1 is where it stopped: &apos;while clearing the users list&apos;</comment>
        <translation>la dernière réinitialisation s&apos;est arrêtée %1 le %2 : relancez-la</translation>
    </message>
    <message>
        <source>it also reads as another kind of partition label (GPT, LDM, SGI or AIX) or as the boot sector of a file system</source>
        <translation>elle se lit aussi comme une autre sorte d&apos;étiquette de partitions (GPT, LDM, SGI ou AIX) ou comme le secteur d&apos;amorçage d&apos;un système de fichiers</translation>
    </message>
    <message>
        <source>a partition on it holds a partition table of its own (BSD, Minix, UnixWare or Solaris)</source>
        <translation>une de ses partitions contient sa propre table de partitions (BSD, Minix, UnixWare ou Solaris)</translation>
    </message>
    <message>
        <source>it links to an extended boot record with a type other than 0x05, which Linux follows</source>
        <translation>elle renvoie à un enregistrement d&apos;amorçage étendu par un type autre que 0x05, que Linux suit</translation>
    </message>
    <message>
        <source>an entry is empty by its type but not by its size, or the reverse</source>
        <translation>une entrée est vide par son type mais pas par sa taille, ou l&apos;inverse</translation>
    </message>
    <message>
        <source>Linux walks its chain of extended boot records otherwise (two extended partitions or links, a loop, a record outside the extended partition, or too long a chain)</source>
        <translation>Linux parcourt autrement sa chaîne d&apos;enregistrements d&apos;amorçage étendus (deux partitions étendues ou deux liens, une boucle, un enregistrement hors de la partition étendue, ou une chaîne trop longue)</translation>
    </message>
    <message>
        <source>a logical partition lies outside its extended partition</source>
        <translation>une partition logique se trouve hors de sa partition étendue</translation>
    </message>
    <message>
        <source>Linux would read other partitions from it</source>
        <translation>Linux y lirait d&apos;autres partitions</translation>
    </message>
    <message>
        <source>The disk&apos;s layout is damaged: its partition table, at %1, does not read the same to every reader: %2.</source>
        <translation>L&apos;organisation du disque est endommagée : sa table de partitions, en %1, ne se lit pas de la même façon selon le programme qui la lit : %2.</translation>
    </message>
    <message>
        <source>its partition table, at %1, does not read the same to every reader: %2</source>
        <translation>sa table de partitions, en %1, ne se lit pas de la même façon selon le programme qui la lit : %2</translation>
    </message>
    <message>
        <source>while reading %1 back</source>
        <translation>pendant la relecture de %1</translation>
    </message>
    <message>
        <source>the verification</source>
        <translation>la vérification</translation>
    </message>
    <message>
        <source>The verification</source>
        <translation>La vérification</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <translation>Notes de version :</translation>
    </message>
    <message>
        <source>%1, about %2 s left</source>
        <translation>%1, environ %2 s restantes</translation>
    </message>
    <message>
        <source>%1, about %2 min left</source>
        <translation>%1, environ %2 min restantes</translation>
    </message>
</context>
<context>
    <name>cPellixUpdaterClass</name>
    <message>
        <source>Choose the update package to update or reset a disk with</source>
        <translation>Choisir le paquet de mise à jour avec lequel mettre à jour ou réinitialiser un disque</translation>
    </message>
    <message>
        <source>Open package…</source>
        <translation>Ouvrir un paquet…</translation>
    </message>
    <message>
        <source>Separator</source>
        <translation>Séparateur</translation>
    </message>
    <message>
        <source>Pellix logo</source>
        <translation>Logo Pellix</translation>
    </message>
    <message>
        <source>Header</source>
        <translation>En-tête</translation>
    </message>
    <message>
        <source>FIRMWARE UPDATER</source>
        <translation>MISE À JOUR DU MICROLOGICIEL</translation>
    </message>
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
        <translation>Liste des disques Pellix</translation>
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
        <source>Reset Pellix&apos;s settings to factory default</source>
        <translation>Rétablir les réglages d&apos;usine du Pellix</translation>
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
        <source>Remarks on the package and the chosen disk</source>
        <translation>Remarques sur le paquet et le disque choisi</translation>
    </message>
    <message>
        <source>Update every Pellix disk of the list at once</source>
        <translation>Mettre à jour tous les disques Pellix de la liste à la fois</translation>
    </message>
    <message>
        <source>Update all</source>
        <translation>Tout mettre à jour</translation>
    </message>
    <message>
        <source>Progress of each disk</source>
        <translation>Progression de chaque disque</translation>
    </message>
</context>
<context>
    <name>pellix-updater</name>
    <message>
        <source>Update package, as with --package.</source>
        <translation>Paquet de mise à jour, comme avec --package.</translation>
    </message>
    <message>
        <source>unexpected argument %1</source>
        <translation>argument inattendu %1</translation>
    </message>
    <message>
        <source>Updates the firmware of an attached Pellix disk and resets its settings.</source>
        <translation>Met à jour le micrologiciel d&apos;un disque Pellix branché et réinitialise ses réglages.</translation>
    </message>
    <message>
        <source>Refuse a package without a valid signature (as RequireSignature=true in /etc/pellix-updater/updater.conf does).</source>
        <translation>Refuser un paquet sans signature valide (comme RequireSignature=true dans /etc/pellix-updater/updater.conf).</translation>
    </message>
    <message>
        <source>Trusted certificates (PEM) for the package&apos;s signature, instead of /etc/pellix-updater/trusted and ~/.config/pellix-updater/trusted (repeatable; PELLIX_TRUST_DIR=DIR[:DIR...] does the same).</source>
        <translation>Certificats de confiance (PEM) pour la signature du paquet, au lieu de /etc/pellix-updater/trusted et ~/.config/pellix-updater/trusted (répétable ; PELLIX_TRUST_DIR=DOSSIER[:DOSSIER...] fait de même).</translation>
    </message>
    <message>
        <source>Run on a temporary demo disk (firmware 1.2) and package (1.3).</source>
        <translation>Fonctionner sur un disque de démonstration temporaire (micrologiciel 1.2) et un paquet (1.3).</translation>
    </message>
    <message>
        <source>Attach a disk image as an emulated Pellix drive (repeatable; PELLIX_EMULATE=IMAGE[:IMAGE...] adds more, and the images linked into the folder PELLIX_EMULATE_DIR are plugged in and out at run time).</source>
        <translation>Brancher une image de disque comme disque Pellix émulé (répétable ; PELLIX_EMULATE=IMAGE[:IMAGE...] en ajoute d&apos;autres, et les images liées dans le dossier PELLIX_EMULATE_DIR sont branchées et débranchées en cours d&apos;exécution).</translation>
    </message>
    <message>
        <source>Update package (default: pellixupdate.cab, then .pellixupdate.cab, in the working directory).</source>
        <translation>Paquet de mise à jour (par défaut : pellixupdate.cab, sinon .pellixupdate.cab, dans le répertoire de travail).</translation>
    </message>
</context>
<context>
    <name>DiskDetailsDialog</name>
    <message>
        <source>%1 bytes of system areas to write from the backup made %2 of &apos;%3&apos; (%4, firmware %5); the data partition is left as it is.</source>
        <translation>%1 octets de zones système à écrire depuis la sauvegarde faite le %2 de « %3 » (%4, micrologiciel %5) ; la partition de données reste telle quelle.</translation>
    </message>
    <message>
        <source>%1 bytes written and read back; the data partition was left as it was.</source>
        <translation>%1 octets écrits et relus ; la partition de données est restée telle quelle.</translation>
    </message>
    <message>
        <source>%1 cannot be read into a private copy in %2: %3.</source>
        <translation>%1 ne peut pas être lue dans une copie privée dans %2 : %3.</translation>
    </message>
    <message>
        <source>%1 does not hold a readable Pellix layout: %2.</source>
        <translation>%1 ne contient pas de disposition Pellix lisible : %2.</translation>
    </message>
    <message>
        <source>%1 is damaged: its bytes are not those that were copied.</source>
        <translation>%1 est endommagée : ses octets ne sont pas ceux qui ont été copiés.</translation>
    </message>
    <message>
        <source>%1 is incomplete: its description %2 is missing (a backup is the image and that file together).</source>
        <translation>%1 est incomplète : sa description %2 manque (une sauvegarde est l&apos;image et ce fichier ensemble).</translation>
    </message>
    <message>
        <source>%1 is left as it is, since signatures are required and no trusted signer vouched for the backup&apos;s bytes of it.</source>
        <translation>%1 reste telle quelle, car les signatures sont exigées et aucun signataire de confiance ne garantit les octets de la sauvegarde pour elle.</translation>
    </message>
    <message>
        <source>%1 is of another disk: its partitions lie elsewhere than the disk&apos;s.</source>
        <translation>%1 vient d&apos;un autre disque : ses partitions ne sont pas au même endroit que celles du disque.</translation>
    </message>
    <message>
        <source>%1 is of another disk: the disk holds %2 bytes, the backup %3.</source>
        <translation>%1 vient d&apos;un autre disque : le disque contient %2 octets, la sauvegarde %3.</translation>
    </message>
    <message>
        <source>%1 is truncated or is not the image its description names (%2 bytes expected).</source>
        <translation>%1 est tronquée ou n&apos;est pas l&apos;image que nomme sa description (%2 octets attendus).</translation>
    </message>
    <message>
        <source>%1 is written: the backup holds the image of the window&apos;s package.</source>
        <translation>%1 est écrite : la sauvegarde contient l&apos;image du paquet de cette fenêtre.</translation>
    </message>
    <message>
        <source>%1 may be of another disk: %2.</source>
        <translation>%1 vient peut-être d&apos;un autre disque : %2.</translation>
    </message>
    <message>
        <source>%1 would write into the disk&apos;s data partition: %2.</source>
        <translation>%1 écrirait dans la partition de données du disque : %2.</translation>
    </message>
    <message>
        <source>%1: its description puts the data partition elsewhere than the disk&apos;s table does.</source>
        <translation>%1 : sa description place la partition de données ailleurs que la table du disque.</translation>
    </message>
    <message>
        <source>Checking the backup…</source>
        <translation>Vérification de la sauvegarde…</translation>
    </message>
    <message>
        <source>Do you really want to restore the system areas of this disk from the backup made %1?</source>
        <translation>Voulez-vous vraiment restaurer les zones système de ce disque depuis la sauvegarde faite le %1 ?</translation>
    </message>
    <message>
        <source>MAC address %1 on the disk, %2 in the backup</source>
        <translation>adresse MAC %1 sur le disque, %2 dans la sauvegarde</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>Rien n&apos;a été écrit.</translation>
    </message>
    <message>
        <source>Press OK if you are sure you want to proceed.</source>
        <translation>Appuyez sur OK si vous êtes sûr de vouloir continuer.</translation>
    </message>
    <message>
        <source>Restore…</source>
        <translation>Restaurer…</translation>
    </message>
    <message>
        <source>Restoring</source>
        <translation>Restauration</translation>
    </message>
    <message>
        <source>Restoring (%1%)</source>
        <translation>Restauration (%1 %)</translation>
    </message>
    <message>
        <source>The backup cannot be restored.</source>
        <translation>La sauvegarde ne peut pas être restaurée.</translation>
    </message>
    <message>
        <source>The description of %1 cannot be used: %2.</source>
        <translation>La description de %1 est inutilisable : %2.</translation>
    </message>
    <message>
        <source>The disk did not take the backup after %1 bytes: it may hold part of it; run the restore again.</source>
        <translation>Le disque n&apos;a plus accepté la sauvegarde après %1 octets : il en contient peut-être une partie ; relancez la restauration.</translation>
    </message>
    <message>
        <source>The disk has a partition table that Linux would read otherwise, so nothing says where its data partition lies.</source>
        <translation>Le disque a une table de partitions que Linux lirait autrement, donc rien n&apos;indique où se trouve sa partition de données.</translation>
    </message>
    <message>
        <source>The disk has no readable partition table, so nothing says where its data partition lies.</source>
        <translation>Le disque n&apos;a pas de table de partitions lisible, donc rien n&apos;indique où se trouve sa partition de données.</translation>
    </message>
    <message>
        <source>The firmware partition %1 (%2)</source>
        <translation>La partition de micrologiciel %1 (%2)</translation>
    </message>
    <message>
        <source>You are about to overwrite the firmware, settings and partition table of &apos;%1&apos; with those of the backup %2.</source>
        <translation>Vous êtes sur le point de remplacer le micrologiciel, les réglages et la table de partitions de « %1 » par ceux de la sauvegarde %2.</translation>
    </message>
    <message>
        <source>a field is missing or has the wrong type</source>
        <translation>un champ manque ou n&apos;a pas le bon type</translation>
    </message>
    <message>
        <source>a record of its partition table (block %1) lies inside the disk&apos;s data partition (%2)</source>
        <translation>un enregistrement de sa table de partitions (bloc %1) se trouve dans la partition de données du disque (%2)</translation>
    </message>
    <message>
        <source>blocks %1 to %2</source>
        <translation>blocs %1 à %2</translation>
    </message>
    <message>
        <source>it does not describe a Pellix backup</source>
        <translation>elle ne décrit pas une sauvegarde Pellix</translation>
    </message>
    <message>
        <source>it is not JSON</source>
        <translation>ce n&apos;est pas du JSON</translation>
    </message>
    <message>
        <source>it lists no areas or no digest</source>
        <translation>elle ne donne aucune zone ou aucune empreinte</translation>
    </message>
    <message>
        <source>its %1 area (%2) lies inside the disk&apos;s data partition (%3)</source>
        <translation>sa zone %1 (%2) se trouve dans la partition de données du disque (%3)</translation>
    </message>
    <message>
        <source>its capacity is not a whole number of blocks</source>
        <translation>sa capacité n&apos;est pas un nombre entier de blocs</translation>
    </message>
    <message>
        <source>its data partition (%1) is not where the disk&apos;s is (%2): its partition table would move the owner&apos;s files</source>
        <translation>sa partition de données (%1) n&apos;est pas là où est celle du disque (%2) : sa table de partitions déplacerait les fichiers du propriétaire</translation>
    </message>
    <message>
        <source>its list of areas does not fit the disk</source>
        <translation>sa liste de zones ne correspond pas au disque</translation>
    </message>
    <message>
        <source>its partition table holds %1 partitions where a Pellix disk has six (one more at %2)</source>
        <translation>sa table de partitions contient %1 partitions là où un disque Pellix en a six (une de plus à %2)</translation>
    </message>
    <message>
        <source>no blocks at block %1</source>
        <translation>aucun bloc au bloc %1</translation>
    </message>
    <message>
        <source>the disk&apos;s own layout cannot be read, so nothing says it is the disk of the backup</source>
        <translation>la disposition du disque lui-même ne peut pas être lue, donc rien n&apos;indique que c&apos;est le disque de la sauvegarde</translation>
    </message>
    <message>
        <source>the disk&apos;s own record cannot be read, so nothing says it is the disk of the backup</source>
        <translation>l&apos;enregistrement du disque lui-même ne peut pas être lu, donc rien n&apos;indique que c&apos;est le disque de la sauvegarde</translation>
    </message>
    <message>
        <source>the file could not be read or written</source>
        <translation>le fichier n&apos;a pas pu être lu ou écrit</translation>
    </message>
    <message>
        <source>unique ID %1 on the disk, %2 in the backup</source>
        <translation>identifiant unique %1 sur le disque, %2 dans la sauvegarde</translation>
    </message>
    <message>
        <source>%1 bytes of the disk were copied into %2, and its description into %3. Both hold the disk&apos;s users and passwords: only you can read them.</source>
        <translation>%1 octets du disque ont été copiés dans %2, et sa description dans %3. Les deux contiennent les utilisateurs et les mots de passe du disque : vous seul pouvez les lire.</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 ne peut pas être écrit : %2</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2; the image %3 is there but without its description it cannot be restored</source>
        <translation>%1 ne peut pas être écrit : %2 ; l&apos;image %3 est là, mais sans sa description elle ne peut pas être restaurée</translation>
    </message>
    <message>
        <source>%1 exists.</source>
        <translation>%1 existe déjà.</translation>
    </message>
    <message>
        <source>Back up the disk</source>
        <translation>Sauvegarder le disque</translation>
    </message>
    <message>
        <source>Back up…</source>
        <translation>Sauvegarder…</translation>
    </message>
    <message>
        <source>Backing up the disk…</source>
        <translation>Sauvegarde du disque…</translation>
    </message>
    <message>
        <source>Backing up: %1 of %2 MiB</source>
        <translation>Sauvegarde : %1 sur %2 Mio</translation>
    </message>
    <message>
        <source>Disk images (*.img);;All files (*)</source>
        <translation>Images de disque (*.img);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>No file was left behind.</source>
        <translation>Aucun fichier n&apos;a été laissé.</translation>
    </message>
    <message>
        <source>Replace it with the new backup?</source>
        <translation>Le remplacer par la nouvelle sauvegarde ?</translation>
    </message>
    <message>
        <source>Restore the disk from a backup</source>
        <translation>Restaurer le disque à partir d&apos;une sauvegarde</translation>
    </message>
    <message>
        <source>The disk&apos;s layout cannot be read (%1): the whole disk is copied.</source>
        <translation>La disposition du disque ne peut pas être lue (%1) : tout le disque est copié.</translation>
    </message>
    <message>
        <source>There is not enough space for %1: the copy needs up to %2, %3 are free.</source>
        <translation>Il n&apos;y a pas assez de place pour %1 : la copie demande jusqu&apos;à %2, %3 sont libres.</translation>
    </message>
    <message>
        <source>#</source>
        <translation>N°</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2 octets)</translation>
    </message>
    <message>
        <source>%1 (read-only)</source>
        <translation>%1 (lecture seule)</translation>
    </message>
    <message>
        <source>%1 differs</source>
        <translation>%1 diffère</translation>
    </message>
    <message>
        <source>%1 is larger than its partition</source>
        <translation>%1 est plus grande que sa partition</translation>
    </message>
    <message>
        <source>%1: differs from block %2 of the disk (block %3 of its partition)</source>
        <translation>%1 : diffère à partir du bloc %2 du disque (bloc %3 de sa partition)</translation>
    </message>
    <message>
        <source>%1: matches</source>
        <translation>%1 : identique</translation>
    </message>
    <message>
        <source>%1: not in the package</source>
        <translation>%1 : absent du paquet</translation>
    </message>
    <message>
        <source>%1: the package&apos;s image (%2 bytes) is larger than its partition (%3 bytes)</source>
        <translation>%1 : l&apos;image du paquet (%2 octets) est plus grande que sa partition (%3 octets)</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse :</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Sauvegarde</translation>
    </message>
    <message>
        <source>Blocks</source>
        <translation>Blocs</translation>
    </message>
    <message>
        <source>Capacity:</source>
        <translation>Capacité :</translation>
    </message>
    <message>
        <source>DHCP:</source>
        <translation>DHCP :</translation>
    </message>
    <message>
        <source>DNS servers:</source>
        <translation>Serveurs DNS :</translation>
    </message>
    <message>
        <source>Details of the disk</source>
        <translation>Détails du disque</translation>
    </message>
    <message>
        <source>Firmware:</source>
        <translation>Micrologiciel :</translation>
    </message>
    <message>
        <source>First block</source>
        <translation>Premier bloc</translation>
    </message>
    <message>
        <source>Gateway:</source>
        <translation>Passerelle :</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Historique</translation>
    </message>
    <message>
        <source>It did not end: it was cut short, or it is still running.</source>
        <translation>Elle ne s&apos;est pas terminée : elle a été interrompue, ou elle est encore en cours.</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Disposition</translation>
    </message>
    <message>
        <source>Layout damage: %1 Update and reset are refused.</source>
        <translation>Disposition endommagée : %1 La mise à jour et la réinitialisation sont refusées.</translation>
    </message>
    <message>
        <source>MAC address:</source>
        <translation>Adresse MAC :</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom :</translation>
    </message>
    <message>
        <source>Netmask:</source>
        <translation>Masque de réseau :</translation>
    </message>
    <message>
        <source>No operation on this disk is recorded.</source>
        <translation>Aucune opération n&apos;est enregistrée pour ce disque.</translation>
    </message>
    <message>
        <source>Open a package to verify the disk against it.</source>
        <translation>Ouvrez un paquet pour vérifier le disque par rapport à lui.</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>Opération</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Résultat</translation>
    </message>
    <message>
        <source>Reading %1 back (%2%)</source>
        <translation>Relecture de %1 (%2 %)</translation>
    </message>
    <message>
        <source>Reading the disk…</source>
        <translation>Lecture du disque…</translation>
    </message>
    <message>
        <source>Settings reset</source>
        <translation>Réinitialisation des réglages</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restauration</translation>
    </message>
    <message>
        <source>Role</source>
        <translation>Rôle</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Début</translation>
    </message>
    <message>
        <source>The disk cannot be read: %1</source>
        <translation>Le disque ne peut pas être lu : %1</translation>
    </message>
    <message>
        <source>The disk does not hold package %1: %2.</source>
        <translation>Le disque ne contient pas le paquet %1 : %2.</translation>
    </message>
    <message>
        <source>The disk holds package %1.</source>
        <translation>Le disque contient le paquet %1.</translation>
    </message>
    <message>
        <source>The package cannot be read: %1</source>
        <translation>Le paquet ne peut pas être lu : %1</translation>
    </message>
    <message>
        <source>Unique ID:</source>
        <translation>Identifiant unique :</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mise à jour</translation>
    </message>
    <message>
        <source>Users:</source>
        <translation>Utilisateurs :</translation>
    </message>
    <message>
        <source>Verify</source>
        <translation>Vérifier</translation>
    </message>
    <message>
        <source>Verifying the disk…</source>
        <translation>Vérification du disque…</translation>
    </message>
    <message>
        <source>Version: %1, as in the package</source>
        <translation>Version : %1, comme dans le paquet</translation>
    </message>
    <message>
        <source>Version: %1; the package&apos;s is %2</source>
        <translation>Version : %1 ; celle du paquet est %2</translation>
    </message>
    <message>
        <source>WINS:</source>
        <translation>WINS :</translation>
    </message>
    <message>
        <source>Warning: %1</source>
        <translation>Avertissement : %1</translation>
    </message>
    <message>
        <source>its version record says %1</source>
        <translation>son enregistrement de version indique %1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>off</source>
        <translation>désactivé</translation>
    </message>
    <message>
        <source>on</source>
        <translation>activé</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>inconnue</translation>
    </message>
</context>
</TS>

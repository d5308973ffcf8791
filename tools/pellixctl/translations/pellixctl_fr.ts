<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>Words</name>
    <message>
        <source>%1 is not a command of %2; the commands are: %3 (%2 --help)</source>
        <translation>%1 n&apos;est pas une commande de %2 ; les commandes sont : %3 (%2 --help)</translation>
    </message>
    <message>
        <source>did you mean %1?</source>
        <translation>vouliez-vous dire %1 ?</translation>
    </message>
    <message>
        <source>%1 needs a command: %2 (%1 --help)</source>
        <translation>%1 attend une commande : %2 (%1 --help)</translation>
    </message>
    <message>
        <source>%1 needs %2 (%1 --help)</source>
        <translation>%1 attend %2 (%1 --help)</translation>
    </message>
    <message>
        <source>%1 is not an option of %2 (%2 --help)</source>
        <translation>%1 n’est pas une option de %2 (%2 --help)</translation>
    </message>
    <message>
        <source>%1 takes no argument %2 (%1 --help)</source>
        <translation>%1 ne prend pas l’argument %2 (%1 --help)</translation>
    </message>
    <message>
        <source>%1 needs a value (%2 --help)</source>
        <translation>%1 attend une valeur (%2 --help)</translation>
    </message>
    <message>
        <source>%1 cannot take this command line: %2 (%1 --help)</source>
        <translation>%1 ne peut pas accepter cette ligne de commande : %2 (%1 --help)</translation>
    </message>
    <message>
        <source>%1: %2 of %3 MiB</source>
        <translation>%1 : %2 sur %3 Mio</translation>
    </message>
    <message>
        <source>backup copies an attached disk; an image given with --image is a file already</source>
        <translation>backup copie un disque branché ; une image donnée avec --image est déjà un fichier</translation>
    </message>
    <message>
        <source>%1 exists: give --force to replace it</source>
        <translation>%1 existe : indiquez --force pour le remplacer</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 ne peut pas être lu : %2</translation>
    </message>
    <message>
        <source>%1 cannot be read: its size is unknown</source>
        <translation>%1 ne peut pas être lu : sa taille est inconnue</translation>
    </message>
    <message>
        <source>warning: the disk&apos;s layout cannot be read (%1): the whole disk is copied</source>
        <translation>avertissement : l&apos;organisation du disque ne peut pas être lue (%1) : tout le disque est copié</translation>
    </message>
    <message>
        <source>not enough space for %1: the copy needs up to %2, %3 are free</source>
        <translation>pas assez de place pour %1 : la copie demande jusqu&apos;à %2, %3 sont libres</translation>
    </message>
    <message>
        <source>cannot size %1: %2</source>
        <translation>impossible de fixer la taille de %1 : %2</translation>
    </message>
    <message>
        <source>Reading the whole disk, %1: about %2 s at USB 2.0 speed (35 MB/s)</source>
        <translation>Lecture de tout le disque, %1 : environ %2 s à la vitesse de l&apos;USB 2.0 (35 Mo/s)</translation>
    </message>
    <message>
        <source>Reading %1 of %2, the system areas (the data partition, %3 with the owner&apos;s files, is left out): about %4 s at USB 2.0 speed (35 MB/s)</source>
        <translation>Lecture de %1 sur %2, les zones système (la partition de données, %3 avec les fichiers du propriétaire, est laissée de côté) : environ %4 s à la vitesse de l&apos;USB 2.0 (35 Mo/s)</translation>
    </message>
    <message>
        <source>Backing up %1</source>
        <translation>Sauvegarde de %1</translation>
    </message>
    <message>
        <source>backup of %1 failed: %2; no file was left behind</source>
        <translation>la sauvegarde de %1 a échoué : %2 ; aucun fichier n&apos;a été laissé</translation>
    </message>
    <message>
        <source>%1; the image %2 is there but without its description it cannot be restored</source>
        <translation>%1 ; l&apos;image %2 est là, mais sans sa description elle ne peut pas être restaurée</translation>
    </message>
    <message>
        <source>Backed up %1 to %2: %3 bytes copied; the file&apos;s apparent size is %4 bytes, %5 allocated</source>
        <translation>%1 sauvegardé dans %2 : %3 octets copiés ; la taille apparente du fichier est de %4 octets, %5 alloués</translation>
    </message>
    <message>
        <source>Its description: %1</source>
        <translation>Sa description : %1</translation>
    </message>
    <message>
        <source>it is not a SCSI drive that can be opened</source>
        <translation>ce n&apos;est pas un disque SCSI qui puisse être ouvert</translation>
    </message>
    <message>
        <source>permission denied opening %1: to get access, install the Pellix access rule (the pellix-updater package installs it, the updater offers it at start), join the group that owns %1 (usually &quot;disk&quot;), or run pellixctl with sudo</source>
        <translation>accès refusé à l&apos;ouverture de %1 : pour obtenir l&apos;accès, installez la règle d&apos;accès Pellix (le paquet pellix-updater l&apos;installe, le programme de mise à jour la propose au démarrage), rejoignez le groupe propriétaire de %1 (en général « disk ») ou lancez pellixctl avec sudo</translation>
    </message>
    <message>
        <source>%1 is gone (was the disk unplugged?)</source>
        <translation>%1 a disparu (le disque a-t-il été débranché ?)</translation>
    </message>
    <message>
        <source>%1 is in use by another program</source>
        <translation>%1 est utilisé par un autre programme</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>impossible d&apos;ouvrir %1 : %2</translation>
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
        <source>the system refused a command to the disk: %1</source>
        <translation>le système a refusé une commande au disque : %1</translation>
    </message>
    <message>
        <source>the drive did not answer the identification (INQUIRY)</source>
        <translation>le disque n&apos;a pas répondu à l&apos;identification (INQUIRY)</translation>
    </message>
    <message>
        <source>busy: another program is updating it</source>
        <translation>occupé : un autre programme le met à jour</translation>
    </message>
    <message>
        <source>its name or MAC address cannot be read</source>
        <translation>son nom ou son adresse MAC ne peut pas être lu</translation>
    </message>
    <message>
        <source>no Pellix disk is attached</source>
        <translation>aucun disque Pellix n&apos;est branché</translation>
    </message>
    <message>
        <source>%1 disks are attached: name one (see pellixctl list)</source>
        <translation>%1 disques sont branchés : nommez-en un (voir pellixctl list)</translation>
    </message>
    <message>
        <source>there is no disk %1 (see pellixctl list)</source>
        <translation>il n&apos;y a pas de disque %1 (voir pellixctl list)</translation>
    </message>
    <message>
        <source>no attached disk is called %1 (see pellixctl list)</source>
        <translation>aucun disque branché ne s&apos;appelle %1 (voir pellixctl list)</translation>
    </message>
    <message>
        <source>more than one disk matches %1: use its index</source>
        <translation>plus d&apos;un disque correspond à %1 : utilisez son numéro</translation>
    </message>
    <message>
        <source>%1: the package has no version</source>
        <translation>%1 : le paquet n&apos;a pas de version</translation>
    </message>
    <message>
        <source>the disk is busy: another program is updating it</source>
        <translation>le disque est occupé : un autre programme le met à jour</translation>
    </message>
    <message>
        <source>nothing stands for it</source>
        <translation>rien ne le représente</translation>
    </message>
    <message>
        <source>the disk cannot be locked against other programs (%1); nothing was changed; to get access, install the Pellix access rule (the pellix-updater package installs it, the updater offers it at start), join the group that owns the drive&apos;s node (usually &quot;disk&quot;), or run pellixctl with sudo</source>
        <translation>le disque ne peut pas être verrouillé contre les autres programmes (%1) ; rien n&apos;a été modifié ; pour obtenir l&apos;accès, installez la règle d&apos;accès Pellix (le paquet pellix-updater l&apos;installe, le programme de mise à jour la propose au démarrage), rejoignez le groupe propriétaire du nœud du lecteur (en général « disk ») ou lancez pellixctl avec sudo</translation>
    </message>
    <message>
        <source>the disk cannot be locked against other programs (%1); nothing was changed</source>
        <translation>le disque ne peut pas être verrouillé contre les autres programmes (%1) ; rien n&apos;a été modifié</translation>
    </message>
    <message>
        <source>disk %1 (%2)</source>
        <translation>disque %1 (%2)</translation>
    </message>
    <message>
        <source>its raw device does not open</source>
        <translation>son périphérique brut ne s&apos;ouvre pas</translation>
    </message>
    <message>
        <source>backup %1</source>
        <translation>sauvegarde %1</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 ne peut pas être écrit : %2</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos;; %3, made %4 of &apos;%5&apos; (%6, firmware %7): %8 bytes of system areas to write, the data partition left as it is</source>
        <translation>%1 : « %2 » ; %3, faite le %4 de « %5 » (%6, micrologiciel %7) : %8 octets de zones système à écrire, la partition de données reste telle quelle</translation>
    </message>
    <message>
        <source>Do you really want to restore the system areas of this disk from the backup made %1?</source>
        <translation>Voulez-vous vraiment restaurer les zones système de ce disque à partir de la sauvegarde du %1 ?</translation>
    </message>
    <message>
        <source>You are about to overwrite the firmware, settings and partition table of &apos;%1&apos; with those of the backup %2.</source>
        <translation>Vous êtes sur le point de remplacer le micrologiciel, les réglages et la table de partitions de « %1 » par ceux de la sauvegarde %2.</translation>
    </message>
    <message>
        <source>Press OK if you are sure you want to proceed.</source>
        <translation>Appuyez sur OK si vous êtes sûr de vouloir continuer.</translation>
    </message>
    <message>
        <source>Nothing was changed.</source>
        <translation>Rien n&apos;a été modifié.</translation>
    </message>
    <message>
        <source>Restore failed</source>
        <translation>Échec de la restauration</translation>
    </message>
    <message>
        <source>%1 did not take the backup after %2 bytes: it may hold part of it; run the restore again</source>
        <translation>%1 n&apos;a pas accepté la sauvegarde après %2 octets : il peut en contenir une partie ; relancez la restauration</translation>
    </message>
    <message>
        <source>Restore complete</source>
        <translation>Restauration terminée</translation>
    </message>
    <message>
        <source>%1 bytes written and read back; the data partition was left as it was.</source>
        <translation>%1 octets écrits et relus ; la partition de données est restée telle quelle.</translation>
    </message>
    <message>
        <source>warning: PELLIX_POLICY_DIR is not used: %1</source>
        <translation>avertissement : PELLIX_POLICY_DIR n&apos;est pas utilisé : %1</translation>
    </message>
    <message>
        <source>warning: %1 is not used: %2</source>
        <translation>avertissement : %1 n&apos;est pas utilisé : %2</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>avertissement : %1</translation>
    </message>
    <message>
        <source>warning: %1; no signer is trusted</source>
        <translation>avertissement : %1 ; aucun signataire n&apos;est reconnu</translation>
    </message>
    <message>
        <source>warning: trusted certificate file %1 holds no certificate; skipped</source>
        <translation>avertissement : le fichier de certificats de confiance %1 ne contient aucun certificat ; ignoré</translation>
    </message>
    <message>
        <source>the package is not signed and signatures are required</source>
        <translation>le paquet n&apos;est pas signé et les signatures sont exigées</translation>
    </message>
    <message>
        <source>the package is not signed and signatures are required (--require-signature)</source>
        <translation>le paquet n&apos;est pas signé et les signatures sont exigées (--require-signature)</translation>
    </message>
    <message>
        <source>signature refused: %1 (signer: %2)</source>
        <translation>signature refusée : %1 (signataire : %2)</translation>
    </message>
    <message>
        <source>signature refused: %1</source>
        <translation>signature refusée : %1</translation>
    </message>
    <message>
        <source>%1: %2, and %3</source>
        <translation>%1 : %2, et %3</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>%1: %2; nothing was written</source>
        <translation>%1 : %2 ; rien n&apos;a été écrit</translation>
    </message>
    <message>
        <source>package signed by %1</source>
        <translation>paquet signé par %1</translation>
    </message>
    <message>
        <source>warning: %1 is an unsigned package: who made it cannot be confirmed</source>
        <translation>avertissement : %1 est un paquet non signé : son auteur ne peut pas être confirmé</translation>
    </message>
    <message>
        <source>no update package: give --package FILE, or put pellixupdate.cab in the working directory</source>
        <translation>aucun paquet de mise à jour : indiquez --package FICHIER, ou placez pellixupdate.cab dans le dossier de travail</translation>
    </message>
    <message>
        <source>%1: cannot be read as an update package</source>
        <translation>%1 : ne peut pas être lu comme paquet de mise à jour</translation>
    </message>
    <message>
        <source>%1 asks for confirmation on a terminal and standard input is not one: add --yes to go ahead without questions</source>
        <translation>%1 demande une confirmation sur un terminal et l&apos;entrée standard n&apos;en est pas un : ajoutez --yes pour continuer sans questions</translation>
    </message>
    <message>
        <source>DISK cannot be given with --image: the image is the disk</source>
        <translation>DISK ne peut pas être donné avec --image : l&apos;image est le disque</translation>
    </message>
    <message>
        <source>%1 is not an image file</source>
        <translation>%1 n&apos;est pas un fichier image</translation>
    </message>
    <message>
        <source>image %1</source>
        <translation>image %1</translation>
    </message>
    <message>
        <source>%1 does not open: %2</source>
        <translation>%1 ne s&apos;ouvre pas : %2</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos;, firmware %3; package %4, version %5</source>
        <translation>%1 : « %2 », micrologiciel %3 ; paquet %4, version %5</translation>
    </message>
    <message>
        <source>[y/N]</source>
        <comment>the hint after a yes-or-no question: the letter for yes, N for no (the default)</comment>
        <translation>[o/N]</translation>
    </message>
    <message>
        <source>y|yes</source>
        <comment>the answers that mean yes, lower case, separated by |</comment>
        <translation>o|oui</translation>
    </message>
    <message>
        <source>[ok/Cancel]</source>
        <comment>the hint after the confirmation: the window&apos;s OK and Cancel buttons</comment>
        <translation>[OK/Annuler]</translation>
    </message>
    <message>
        <source>ok|y|yes</source>
        <comment>the answers that mean OK (go on), lower case, separated by |</comment>
        <translation>ok|o|oui</translation>
    </message>
    <message>
        <source>Restoring</source>
        <translation>Restauration</translation>
    </message>
    <message>
        <source>Restoring (%1%)</source>
        <translation>Restauration (%1%)</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>encore environ %1 s</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>encore environ %1 min</translation>
    </message>
    <message>
        <source>restore writes an attached disk; to try it on an image, attach it with --emulate IMAGE</source>
        <translation>restore écrit sur un disque branché ; pour l’essayer sur une image, branchez-la avec --emulate IMAGE</translation>
    </message>
    <message>
        <source>%1 is incomplete: its description %2 is missing (a backup is the image and that file together); nothing was written</source>
        <translation>%1 est incomplète : sa description %2 manque (une sauvegarde, c’est l’image et ce fichier ensemble) ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>%1: its description cannot be used: %2; nothing was written</source>
        <translation>%1 : sa description est inutilisable : %2 ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>%1 is truncated or is not the image its description names (%2 bytes expected); nothing was written</source>
        <translation>%1 est tronquée ou n’est pas l’image que nomme sa description (%2 octets attendus) ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>%1 does not hold a readable Pellix layout: %2; nothing was written</source>
        <translation>%1 ne contient pas d’organisation Pellix lisible : %2 ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>%1: %2 Nothing was written.</source>
        <translation>%1 : %2 Rien n’a été écrit.</translation>
    </message>
    <message>
        <source>%1 is damaged: its bytes are not those that were copied; nothing was written</source>
        <translation>%1 est endommagée : ses octets ne sont pas ceux qui ont été copiés ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>%1 is of another disk: %2 holds %3 bytes, the backup %4; nothing was written</source>
        <translation>%1 vient d’un autre disque : %2 contient %3 octets, la sauvegarde %4 ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>%1 has no readable partition table, so nothing says where its data partition lies: give --force to take it from the backup; nothing was written</source>
        <translation>%1 n’a pas de table de partitions lisible, rien ne dit donc où se trouve sa partition de données : donnez --force pour la prendre de la sauvegarde ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>warning: %1 has no readable partition table: its data partition is taken to be the backup&apos;s</source>
        <translation>avertissement : %1 n’a pas de table de partitions lisible : sa partition de données est prise pour celle de la sauvegarde</translation>
    </message>
    <message>
        <source>%1 would write into the data partition of %2: %3; nothing was written</source>
        <translation>%1 écrirait dans la partition de données de %2 : %3 ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>%1 is of another disk: its partitions lie elsewhere than those of %2; nothing was written</source>
        <translation>%1 vient d’un autre disque : ses partitions ne sont pas placées comme celles de %2 ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>the disk&apos;s own record cannot be read, so nothing says it is the disk of the backup</source>
        <translation>l’enregistrement propre du disque est illisible, rien ne dit donc que c’est le disque de la sauvegarde</translation>
    </message>
    <message>
        <source>MAC address %1 on the disk, %2 in the backup</source>
        <translation>adresse MAC %1 sur le disque, %2 dans la sauvegarde</translation>
    </message>
    <message>
        <source>the disk&apos;s own layout cannot be read, so nothing says it is the disk of the backup</source>
        <translation>l’organisation propre du disque est illisible, rien ne dit donc que c’est le disque de la sauvegarde</translation>
    </message>
    <message>
        <source>unique ID %1 on the disk, %2 in the backup</source>
        <translation>identifiant unique %1 sur le disque, %2 dans la sauvegarde</translation>
    </message>
    <message>
        <source>%1 may be of another disk: give --force to write it anyway; nothing was written</source>
        <translation>%1 vient peut-être d’un autre disque : donnez --force pour l’écrire quand même ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>--disks names no disk</source>
        <translation>--disks ne nomme aucun disque</translation>
    </message>
    <message>
        <source>DISK cannot be given with --all or --disks</source>
        <translation>DISK ne peut pas être donné avec --all ou --disks</translation>
    </message>
    <message>
        <source>--all and --disks cannot be given together</source>
        <translation>--all et --disks ne peuvent pas être donnés ensemble</translation>
    </message>
    <message>
        <source>--image cannot be given with --all or --disks: the image is the one disk</source>
        <translation>--image ne peut pas être donné avec --all ou --disks : l&apos;image est le seul disque</translation>
    </message>
    <message>
        <source>does not open: %1</source>
        <translation>ne s&apos;ouvre pas : %1</translation>
    </message>
    <message>
        <source>firmware %1 already; left as it is (--force writes it again)</source>
        <translation>a déjà le micrologiciel %1 ; laissé tel quel (--force le réécrit)</translation>
    </message>
    <message>
        <source>firmware %1 is newer than the package&apos;s %2; left as it is (--force downgrades it)</source>
        <translation>le micrologiciel %1 est plus récent que celui du paquet (%2) ; laissé tel quel (--force le rétrograde)</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos;, firmware %3: update to %4</source>
        <translation>%1 : « %2 », micrologiciel %3 : mise à jour vers %4</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos;, firmware %3: restore %4</source>
        <translation>%1 : « %2 », micrologiciel %3 : restauration de %4</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos;, firmware %3: downgrade to %4</source>
        <translation>%1 : « %2 », micrologiciel %3 : rétrogradation vers %4</translation>
    </message>
    <message>
        <source>The package %1, version %2, is about to be written to %3 disks at once.</source>
        <translation>Le paquet %1, version %2, va être écrit sur %3 disques à la fois.</translation>
    </message>
    <message>
        <source>Keep every one of them plugged in and the computer on until all have finished. Go ahead?</source>
        <translation>Laissez chacun d&apos;eux branché et l&apos;ordinateur allumé jusqu&apos;à ce que tous aient fini. Continuer ?</translation>
    </message>
    <message>
        <source>%1 updated, %2 failed or refused, %3 left as they were</source>
        <translation>%1 mis à jour, %2 en échec ou refusés, %3 laissés tels quels</translation>
    </message>
    <message>
        <source>; the exit status is that of %1</source>
        <translation>; le code de sortie est celui de %1</translation>
    </message>
    <message>
        <source>Pellix disk and update package tool</source>
        <translation>Outil Pellix pour les disques et les paquets de mise à jour</translation>
    </message>
    <message>
        <source>Print this help message and exit</source>
        <translation>Afficher cette aide et quitter</translation>
    </message>
    <message>
        <source>Display program version information and exit</source>
        <translation>Afficher la version du programme et quitter</translation>
    </message>
    <message>
        <source>Attach a disk image as an emulated Pellix drive (repeatable)</source>
        <translation>Brancher une image disque comme disque Pellix émulé (répétable)</translation>
    </message>
    <message>
        <source>Open a disk image directly as a Pellix disk</source>
        <translation>Ouvrir une image disque directement comme disque Pellix</translation>
    </message>
    <message>
        <source>Print machine-readable JSON</source>
        <translation>Afficher du JSON lisible par une machine</translation>
    </message>
    <message>
        <source>Copy a disk&apos;s system areas (everything but the owner&apos;s files) into an image file</source>
        <translation>Copier les zones système d&apos;un disque (tout sauf les fichiers du propriétaire) dans un fichier image</translation>
    </message>
    <message>
        <source>Image file to write</source>
        <translation>Fichier image à écrire</translation>
    </message>
    <message>
        <source>Copy every byte, the data partition too</source>
        <translation>Copier chaque octet, la partition de données aussi</translation>
    </message>
    <message>
        <source>Replace an existing file</source>
        <translation>Remplacer un fichier existant</translation>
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
        <translation>Par défaut, chaque secteur hors de la partition de données est copié (la table des partitions, la carte, les réglages, les utilisateurs et chaque partition de micrologiciel) ; la partition de données, qui contient les fichiers du propriétaire, reste un trou dans l&apos;image : sauvegardez ces fichiers par le réseau comme d&apos;habitude. L&apos;image a la taille complète du disque et s&apos;ouvre avec --image FILE et --emulate FILE ; FILE.json à côté indique de quel disque elle provient. Elle contient les utilisateurs et les mots de passe du disque, les deux ne sont donc lisibles que par leur propriétaire. pellixctl restore la réécrit.

Code de sortie :
  0  succès
  1  le disque n&apos;a pas pu être lu ou le fichier écrit (aucun fichier n&apos;est laissé)
  2  erreur d&apos;utilisation
  4  aucun disque branché, ou DISK n&apos;en désigne aucun ou plusieurs
  6  le fichier de sortie existe et --force n&apos;a pas été donné
  7  le disque est occupé : un autre programme le met à jour, ou son verrou ne peut pas être pris
</translation>
    </message>
    <message>
        <source>warning: %1 (no verbs shown)</source>
        <translation>avertissement : %1 (aucun verbe affiché)</translation>
    </message>
    <message>
        <source>Package %1, version %2</source>
        <comment>list: the package line</comment>
        <translation>Paquet %1, version %2</translation>
    </message>
    <message>
        <source>Signature %1</source>
        <comment>list: the signature line</comment>
        <translation>Signature %1</translation>
    </message>
    <message>
        <source>No Pellix disk attached.</source>
        <translation>Aucun disque Pellix branché.</translation>
    </message>
    <message>
        <source>DRIVE</source>
        <comment>list: a column heading</comment>
        <translation>LECTEUR</translation>
    </message>
    <message>
        <source>NAME</source>
        <comment>list: a column heading, the device name</comment>
        <translation>NOM</translation>
    </message>
    <message>
        <source>VERSION</source>
        <comment>list: a column heading</comment>
        <translation>VERSION</translation>
    </message>
    <message>
        <source>VERB</source>
        <comment>list: a column heading, what an update would do</comment>
        <translation>ACTION</translation>
    </message>
    <message>
        <source>UNIQUE ID</source>
        <comment>list: a column heading</comment>
        <translation>ID UNIQUE</translation>
    </message>
    <message>
        <source>does not open: %1</source>
        <comment>list: after a drive that does not open</comment>
        <translation>ne s&apos;ouvre pas : %1</translation>
    </message>
    <message>
        <source>its layout is damaged: update and reset are refused (see pellixctl info %1)</source>
        <translation>son organisation est endommagée : la mise à jour et la réinitialisation sont refusées (voir pellixctl info %1)</translation>
    </message>
    <message>
        <source>list shows attached drives; to show an image use: pellixctl --image FILE info</source>
        <translation>list montre les disques branchés ; pour montrer une image : pellixctl --image FILE info</translation>
    </message>
    <message>
        <source>warning: the history is not read: %1</source>
        <translation>avertissement : l&apos;historique n&apos;est pas lu : %1</translation>
    </message>
    <message>
        <source>never ended (interrupted)</source>
        <comment>history: an operation without an end</comment>
        <translation>jamais terminée (interrompue)</translation>
    </message>
    <message>
        <source>backup %1</source>
        <comment>history: the backup file of a backup or restore</comment>
        <translation>sauvegarde %1</translation>
    </message>
    <message>
        <source>package %1</source>
        <comment>history: the package file of an operation</comment>
        <translation>paquet %1</translation>
    </message>
    <message>
        <source>stopped at %1: %2</source>
        <comment>history: %1 is a step&apos;s name, %2 a cause&apos;s name</comment>
        <translation>arrêtée à %1 : %2</translation>
    </message>
    <message>
        <source>images written: %1</source>
        <comment>history: the tags of the images written</comment>
        <translation>images écrites : %1</translation>
    </message>
    <message>
        <source>No update or reset recorded.</source>
        <translation>Aucune mise à jour ni réinitialisation enregistrée.</translation>
    </message>
    <message>
        <source>No update or reset recorded for this disk.</source>
        <translation>Aucune mise à jour ni réinitialisation enregistrée pour ce disque.</translation>
    </message>
    <message>
        <source>%1: the disk could not be read</source>
        <translation>%1 : le disque n&apos;a pas pu être lu</translation>
    </message>
    <message>
        <source>none</source>
        <comment>info: no unique ID</comment>
        <translation>aucun</translation>
    </message>
    <message>
        <source>&apos;%1&apos;, MAC %2, firmware %3, unique ID %4 (drive %5)</source>
        <comment>info: the disk a backup was made of</comment>
        <translation>« %1 », MAC %2, micrologiciel %3, ID unique %4 (lecteur %5)</translation>
    </message>
    <message>
        <source>%1; %2 bytes of disk, %3 (%4 bytes copied)</source>
        <comment>info: when a backup was made, the disk&apos;s size, what it holds</comment>
        <translation>%1 ; %2 octets de disque, %3 (%4 octets copiés)</translation>
    </message>
    <message>
        <source>the whole disk</source>
        <comment>info: what a backup holds</comment>
        <translation>le disque entier</translation>
    </message>
    <message>
        <source>the system areas, without the data partition</source>
        <comment>info: what a backup holds</comment>
        <translation>les zones système, sans la partition de données</translation>
    </message>
    <message>
        <source>its description cannot be used: %1</source>
        <comment>info: a backup&apos;s</comment>
        <translation>sa description est inutilisable : %1</translation>
    </message>
    <message>
        <source>%1 does not open: %2</source>
        <comment>%1 names a disk</comment>
        <translation>%1 ne s&apos;ouvre pas : %2</translation>
    </message>
    <message>
        <source>%1 (disk %2), unique ID %3</source>
        <comment>info: a drive, its index in list, its unique ID</comment>
        <translation>%1 (disque %2), ID unique %3</translation>
    </message>
    <message>
        <source>%1, version %2: %3</source>
        <comment>info: a package file, its version, the verb</comment>
        <translation>%1, version %2 : %3</translation>
    </message>
    <message>
        <source>One disk: name, MAC, version, network settings, users, layout</source>
        <translation>Un disque : nom, MAC, version, réglages réseau, utilisateurs, organisation</translation>
    </message>
    <message>
        <source>Index from list, device name or MAC address of an attached disk</source>
        <translation>Index de list, nom d&apos;appareil ou adresse MAC d&apos;un disque branché</translation>
    </message>
    <message>
        <source>Update package that decides the verb (default: pellixupdate.cab or .pellixupdate.cab in the working directory)</source>
        <translation>Paquet de mise à jour qui décide du verbe (par défaut : pellixupdate.cab ou .pellixupdate.cab dans le dossier de travail)</translation>
    </message>
    <message>
        <source>info: give either --image FILE or DISK, not both</source>
        <translation>info : donnez soit --image FILE, soit DISK, pas les deux</translation>
    </message>
    <message>
        <source>Attached Pellix disks: index, drive, name, MAC, version, verb</source>
        <translation>Disques Pellix branchés : index, lecteur, nom, MAC, version, verbe</translation>
    </message>
    <message>
        <source>List again each time a disk is plugged in or out, until interrupted (SIGINT or SIGTERM, exit status 0); with --json one compact JSON document per line</source>
        <translation>Relister à chaque branchement ou débranchement d&apos;un disque, jusqu&apos;à interruption (SIGINT ou SIGTERM, code de sortie 0) ; avec --json un document JSON compact par ligne</translation>
    </message>
    <message>
        <source>Every update and reset recorded on this computer</source>
        <translation>Chaque mise à jour et réinitialisation enregistrée sur cet ordinateur</translation>
    </message>
    <message>
        <source>Only the operations on this disk: the attached disk it names (index, drive, name, MAC address or unique ID), otherwise the MAC address, name, unique ID or drive the history recorded</source>
        <translation>Seulement les opérations sur ce disque : le disque branché qu&apos;il désigne (index, lecteur, nom, adresse MAC ou ID unique), sinon l&apos;adresse MAC, le nom, l&apos;ID unique ou le lecteur que l&apos;historique a enregistrés</translation>
    </message>
    <message>
        <source>The history is kept in $XDG_STATE_HOME/pellix-updater/history.jsonl (by default ~/.local/state/pellix-updater/history.jsonl).</source>
        <translation>L&apos;historique est tenu dans $XDG_STATE_HOME/pellix-updater/history.jsonl (par défaut ~/.local/state/pellix-updater/history.jsonl).</translation>
    </message>
    <message>
        <source>Device name</source>
        <comment>info: a label of the table</comment>
        <translation>Nom d&apos;appareil</translation>
    </message>
    <message>
        <source>MAC address</source>
        <comment>info: a label of the table</comment>
        <translation>Adresse MAC</translation>
    </message>
    <message>
        <source>Firmware</source>
        <comment>info: a label of the table</comment>
        <translation>Micrologiciel</translation>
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
        <translation>Masque réseau</translation>
    </message>
    <message>
        <source>Gateway</source>
        <comment>info: a label of the table</comment>
        <translation>Passerelle</translation>
    </message>
    <message>
        <source>WINS</source>
        <comment>info: a label of the table</comment>
        <translation>WINS</translation>
    </message>
    <message>
        <source>DNS servers</source>
        <comment>info: a label of the table</comment>
        <translation>Serveurs DNS</translation>
    </message>
    <message>
        <source>Users</source>
        <comment>info: a label of the table</comment>
        <translation>Utilisateurs</translation>
    </message>
    <message>
        <source>Damage</source>
        <comment>info: a label of the table (the layout&apos;s damage)</comment>
        <translation>Dommage</translation>
    </message>
    <message>
        <source>Warning</source>
        <comment>info: a label of the table</comment>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Drive:</source>
        <comment>info: a label of the table</comment>
        <translation>Lecteur :</translation>
    </message>
    <message>
        <source>Package:</source>
        <comment>info: a label of the table</comment>
        <translation>Paquet :</translation>
    </message>
    <message>
        <source>Signature:</source>
        <comment>info: a label of the table</comment>
        <translation>Signature :</translation>
    </message>
    <message>
        <source>Backup of:</source>
        <comment>info: a label of the table (the disk a backup was made of)</comment>
        <translation>Sauvegarde de :</translation>
    </message>
    <message>
        <source>Made:</source>
        <comment>info: a label of the table (when a backup was made)</comment>
        <translation>Faite le :</translation>
    </message>
    <message>
        <source>Backup:</source>
        <comment>info: a label of the table</comment>
        <translation>Sauvegarde :</translation>
    </message>
    <message>
        <source>none</source>
        <comment>info: no DNS servers, no users</comment>
        <translation>aucun</translation>
    </message>
    <message>
        <source>unknown</source>
        <comment>info: the firmware version</comment>
        <translation>inconnu</translation>
    </message>
    <message>
        <source>on</source>
        <comment>info: DHCP</comment>
        <translation>activé</translation>
    </message>
    <message>
        <source>off</source>
        <comment>info: DHCP</comment>
        <translation>désactivé</translation>
    </message>
    <message>
        <source>(read-only)</source>
        <comment>info: after a user&apos;s name</comment>
        <translation>(lecture seule)</translation>
    </message>
    <message>
        <source>role</source>
        <comment>info: a heading of the layout table, the partition&apos;s role</comment>
        <translation>rôle</translation>
    </message>
    <message>
        <source>first block</source>
        <comment>info: a heading of the layout table</comment>
        <translation>premier bloc</translation>
    </message>
    <message>
        <source>blocks</source>
        <comment>info: a heading of the layout table, the number of blocks</comment>
        <translation>blocs</translation>
    </message>
    <message>
        <source>Layout</source>
        <comment>info: the heading of the layout table</comment>
        <translation>Organisation</translation>
    </message>
    <message>
        <source>Update and reset are refused.</source>
        <comment>info: after the layout&apos;s damage</comment>
        <translation>La mise à jour et la réinitialisation sont refusées.</translation>
    </message>
    <message>
        <source>the drive refused raw mode (the vendor command that opens its sectors): not a Pellix disk, or its firmware does not answer as one</source>
        <translation>le disque a refusé le mode brut (la commande du fabricant qui ouvre ses secteurs) : ce n&apos;est pas un disque Pellix, ou son micrologiciel ne répond pas comme tel</translation>
    </message>
    <message>
        <source>is a folder, not a disk image</source>
        <comment>after a file&apos;s name</comment>
        <translation>est un dossier, pas une image disque</translation>
    </message>
    <message>
        <source>cannot be opened for reading and writing: %1</source>
        <comment>after a file&apos;s name; %1 is the system&apos;s reason</comment>
        <translation>ne peut pas être ouvert en lecture et écriture : %1</translation>
    </message>
    <message>
        <source>Serving %1 as a USB 2.0 disk, serial number %2 (usbredir)</source>
        <translation>%1 est servi comme disque USB 2.0, numéro de série %2 (usbredir)</translation>
    </message>
    <message>
        <source>Stopped after %1 connection(s)</source>
        <translation>Arrêté après %1 connexion(s)</translation>
    </message>
    <message>
        <source>cannot listen on %1: %2</source>
        <translation>impossible d&apos;écouter sur %1 : %2</translation>
    </message>
    <message>
        <source>not an IPv4 or IPv6 address</source>
        <translation>ce n&apos;est pas une adresse IPv4 ou IPv6</translation>
    </message>
    <message>
        <source>no secret to authenticate initiators with</source>
        <translation>aucun secret pour authentifier les initiateurs</translation>
    </message>
    <message>
        <source>warning: %1 is not a loopback address: CHAP keeps the drive to those who have the secret, but nothing on the wire is encrypted</source>
        <translation>avertissement : %1 n&apos;est pas une adresse de bouclage : CHAP réserve le disque à ceux qui ont le secret, mais rien n&apos;est chiffré sur le réseau</translation>
    </message>
    <message>
        <source>Serving %1 as %2, logical unit 0</source>
        <translation>%1 est servi comme %2, unité logique 0</translation>
    </message>
    <message>
        <source>CHAP user %1, secret in %2 (yours alone; a new one each run, removed when serving stops)</source>
        <translation>utilisateur CHAP %1, secret dans %2 (à vous seul ; un nouveau à chaque lancement, supprimé à l&apos;arrêt du service)</translation>
    </message>
    <message>
        <source>Serve a disk image as an emulated Pellix drive</source>
        <translation>Servir une image disque comme disque Pellix émulé</translation>
    </message>
    <message>
        <source>Serve IMAGE as an iSCSI target (logical unit 0), or with --usb as a USB 2.0 mass-storage device over usbredir (QEMU&apos;s usb-redir), until interrupted</source>
        <translation>Servir IMAGE comme cible iSCSI (unité logique 0), ou avec --usb comme périphérique de stockage USB 2.0 par usbredir (usb-redir de QEMU), jusqu&apos;à interruption</translation>
    </message>
    <message>
        <source>Disk image file (see pellixctl image create)</source>
        <translation>Fichier image disque (voir pellixctl image create)</translation>
    </message>
    <message>
        <source>iSCSI: address and port to listen on; PORT 0 picks a free one (default 127.0.0.1:3260)</source>
        <translation>iSCSI : adresse et port d&apos;écoute ; PORT 0 en choisit un libre (par défaut 127.0.0.1:3260)</translation>
    </message>
    <message>
        <source>iSCSI: where this run&apos;s CHAP secret is written, mode 0600 (default IMAGE.chap-secret); initiators log in as user pellix with it</source>
        <translation>iSCSI : où le secret CHAP de ce lancement est écrit, mode 0600 (par défaut IMAGE.chap-secret) ; les initiateurs se connectent avec lui comme utilisateur pellix</translation>
    </message>
    <message>
        <source>A USB 2.0 high-speed disk (Bulk-Only Transport) for QEMU&apos;s usb-redir device instead of an iSCSI target, on a Unix socket of your own</source>
        <translation>Un disque USB 2.0 haute vitesse (Bulk-Only Transport) pour le périphérique usb-redir de QEMU au lieu d&apos;une cible iSCSI, sur un socket Unix à vous seul</translation>
    </message>
    <message>
        <source>With --usb: the USB serial number, the disk&apos;s unique ID (default PLXUSB0001)</source>
        <translation>Avec --usb : le numéro de série USB, l&apos;ID unique du disque (par défaut PLXUSB0001)</translation>
    </message>
    <message>
        <source>Only you (and root) reach the drive: iSCSI initiators must log in with CHAP, user pellix and the secret in the secret file; the USB socket (printed on start) is yours alone. The image is locked against other programs while it is served. PELLIX_EMULATE_FAULTS and PELLIX_EMULATE_RATE apply to the served drive (see pellixctl(1)); the USB device&apos;s block limits carry max-transfer (default 120 KiB, as usb-storage allows at high speed).</source>
        <translation>Vous seul (et root) atteignez le disque : les initiateurs iSCSI doivent se connecter avec CHAP, l&apos;utilisateur pellix et le secret du fichier de secret ; le socket USB (affiché au démarrage) est à vous seul. L&apos;image est verrouillée contre les autres programmes tant qu&apos;elle est servie. PELLIX_EMULATE_FAULTS et PELLIX_EMULATE_RATE s&apos;appliquent au disque servi (voir pellixctl(1)) ; les limites de blocs du périphérique USB portent max-transfer (par défaut 120 Kio, comme usb-storage le permet en haute vitesse).</translation>
    </message>
    <message>
        <source>done</source>
        <translation>terminé</translation>
    </message>
    <message>
        <source>the size is below the smallest disk (64M)</source>
        <translation>la taille est inférieure au plus petit disque (64M)</translation>
    </message>
    <message>
        <source>the size is above 2T, the most a DOS partition table can address</source>
        <translation>la taille dépasse 2T, le maximum qu&apos;une table de partitions DOS peut adresser</translation>
    </message>
    <message>
        <source>the size is not a whole number of 512-byte blocks</source>
        <translation>la taille n&apos;est pas un nombre entier de blocs de 512 octets</translation>
    </message>
    <message>
        <source>the device name is longer than 64 bytes</source>
        <translation>le nom d&apos;appareil dépasse 64 octets</translation>
    </message>
    <message>
        <source>the device name holds a zero byte</source>
        <translation>le nom d&apos;appareil contient un octet nul</translation>
    </message>
    <message>
        <source>the MAC address has more than 48 bits</source>
        <translation>l&apos;adresse MAC a plus de 48 bits</translation>
    </message>
    <message>
        <source>a user name is empty</source>
        <translation>un nom d&apos;utilisateur est vide</translation>
    </message>
    <message>
        <source>a user name is longer than 64 bytes</source>
        <translation>un nom d&apos;utilisateur dépasse 64 octets</translation>
    </message>
    <message>
        <source>a password is longer than 63 bytes</source>
        <translation>un mot de passe dépasse 63 octets</translation>
    </message>
    <message>
        <source>a user name or password holds a zero byte</source>
        <translation>un nom d&apos;utilisateur ou un mot de passe contient un octet nul</translation>
    </message>
    <message>
        <source>two users have the same name</source>
        <translation>deux utilisateurs ont le même nom</translation>
    </message>
    <message>
        <source>there are more users than the user database holds (%1)</source>
        <translation>il y a plus d&apos;utilisateurs que la base des utilisateurs n&apos;en contient (%1)</translation>
    </message>
    <message>
        <source>there are more than ten DNS servers</source>
        <translation>il y a plus de dix serveurs DNS</translation>
    </message>
    <message>
        <source>the file exists already (add --force to replace it)</source>
        <translation>le fichier existe déjà (ajoutez --force pour le remplacer)</translation>
    </message>
    <message>
        <source>the file cannot be created there</source>
        <translation>le fichier ne peut pas être créé à cet endroit</translation>
    </message>
    <message>
        <source>the image could not be written (is the disk full?)</source>
        <translation>l&apos;image n&apos;a pas pu être écrite (le disque est-il plein ?)</translation>
    </message>
    <message>
        <source>the image could not be made</source>
        <translation>l&apos;image n&apos;a pas pu être créée</translation>
    </message>
    <message>
        <source>the device name is empty</source>
        <translation>le nom d&apos;appareil est vide</translation>
    </message>
    <message>
        <source>version 15.15 is the mark of an unknown version; choose another</source>
        <translation>la version 15.15 marque une version inconnue ; choisissez-en une autre</translation>
    </message>
    <message>
        <source>Created %1: %2 bytes, device name &quot;%3&quot;, MAC %4, version %5, %6 user</source>
        <comment>image create</comment>
        <translation>%1 créé : %2 octets, nom d&apos;appareil « %3 », MAC %4, version %5, %6 utilisateur</translation>
    </message>
    <message>
        <source>Created %1: %2 bytes, device name &quot;%3&quot;, MAC %4, version %5, %6 users</source>
        <comment>image create</comment>
        <translation>%1 créé : %2 octets, nom d&apos;appareil « %3 », MAC %4, version %5, %6 utilisateurs</translation>
    </message>
    <message>
        <source>Disk images with the Pellix layout</source>
        <translation>Images disque avec l&apos;organisation Pellix</translation>
    </message>
    <message>
        <source>Make a fresh factory disk image</source>
        <translation>Créer une image disque neuve en réglages d&apos;usine</translation>
    </message>
    <message>
        <source>The image file to make</source>
        <translation>Le fichier image à créer</translation>
    </message>
    <message>
        <source>Size in bytes, or with K, M or G (default 64M)</source>
        <translation>Taille en octets, ou avec K, M ou G (par défaut 64M)</translation>
    </message>
    <message>
        <source>Device name (default Pellix)</source>
        <translation>Nom d&apos;appareil (par défaut Pellix)</translation>
    </message>
    <message>
        <source>MAC address (default: a random locally administered one)</source>
        <translation>Adresse MAC (par défaut : une adresse aléatoire administrée localement)</translation>
    </message>
    <message>
        <source>Firmware version (default 1.0)</source>
        <translation>Version du micrologiciel (par défaut 1.0)</translation>
    </message>
    <message>
        <source>A user (repeatable); a final :ro makes the user read-only</source>
        <translation>Un utilisateur (répétable) ; un :ro final le met en lecture seule</translation>
    </message>
    <message>
        <source>Index from list, device name, disk name or MAC address (may be left out with one disk attached)</source>
        <translation>Index de list, nom d&apos;appareil, nom du disque ou adresse MAC (peut être omis avec un seul disque branché)</translation>
    </message>
    <message>
        <source>Go ahead without asking (needed in scripts)</source>
        <translation>Continuer sans demander (nécessaire dans les scripts)</translation>
    </message>
    <message>
        <source>--version 15.15 means &quot;no version&quot;: the updater refuses such a package</source>
        <translation>--version 15.15 signifie « aucune version » : le programme de mise à jour refuse un tel paquet</translation>
    </message>
    <message>
        <source>--attribute %1: expected NAME=VALUE, NAME of ASCII letters, digits and . _ : -</source>
        <translation>--attribute %1 : NOM=VALEUR attendu, NOM en lettres ASCII, chiffres et . _ : -</translation>
    </message>
    <message>
        <source>--attribute %1: the value must be printable ASCII (the updater reads it byte by byte, other text would come back changed)</source>
        <translation>--attribute %1 : la valeur doit être en ASCII imprimable (le programme de mise à jour la lit octet par octet, un autre texte reviendrait modifié)</translation>
    </message>
    <message>
        <source>--attribute %1 is given twice</source>
        <translation>--attribute %1 est donné deux fois</translation>
    </message>
    <message>
        <source>image tag %1 is given twice (the updater would use only the first)</source>
        <translation>l&apos;étiquette d&apos;image %1 est donnée deux fois (le programme de mise à jour n&apos;utiliserait que la première)</translation>
    </message>
    <message>
        <source>image %1: cannot read %2: %3</source>
        <comment>%1 is an image&apos;s tag, %2 a file, %3 the system&apos;s reason</comment>
        <translation>image %1 : impossible de lire %2 : %3</translation>
    </message>
    <message>
        <source>--level must be from %1 to %2</source>
        <translation>--level doit être compris entre %1 et %2</translation>
    </message>
    <message>
        <source>cannot create %1: %2</source>
        <translation>impossible de créer %1 : %2</translation>
    </message>
    <message>
        <source>image %1 from %2: %3</source>
        <comment>%1 is an image&apos;s tag, %2 a file</comment>
        <translation>image %1 de %2 : %3</translation>
    </message>
    <message>
        <source>cannot finish %1: %2</source>
        <translation>impossible de terminer %1 : %2</translation>
    </message>
    <message>
        <source>created %1: version %2, flags %3, %4 image</source>
        <comment>package create</comment>
        <translation>%1 créé : version %2, indicateurs %3, %4 image</translation>
    </message>
    <message>
        <source>created %1: version %2, flags %3, %4 images</source>
        <comment>package create</comment>
        <translation>%1 créé : version %2, indicateurs %3, %4 images</translation>
    </message>
    <message>
        <source>%1: image %2: cannot open its stream: %3</source>
        <comment>%1 is a package file, %2 an image&apos;s tag</comment>
        <translation>%1 : image %2 : impossible d&apos;ouvrir son flux : %3</translation>
    </message>
    <message>
        <source>Package</source>
        <comment>package inspect: a label</comment>
        <translation>Paquet</translation>
    </message>
    <message>
        <source>Version</source>
        <comment>package inspect: a label</comment>
        <translation>Version</translation>
    </message>
    <message>
        <source>Flags</source>
        <comment>package inspect: a label</comment>
        <translation>Indicateurs</translation>
    </message>
    <message>
        <source>Signature</source>
        <comment>package inspect: a label</comment>
        <translation>Signature</translation>
    </message>
    <message>
        <source>Table of contents</source>
        <comment>package inspect: a label</comment>
        <translation>Table des matières</translation>
    </message>
    <message>
        <source>Attributes</source>
        <comment>package inspect: a label</comment>
        <translation>Attributs</translation>
    </message>
    <message>
        <source>Images</source>
        <comment>package inspect: a label</comment>
        <translation>Images</translation>
    </message>
    <message>
        <source>none</source>
        <comment>package inspect: no attributes, no images</comment>
        <translation>aucun</translation>
    </message>
    <message>
        <source>%1 bytes at offset %2</source>
        <comment>package inspect: the table of contents</comment>
        <translation>%1 octets à la position %2</translation>
    </message>
    <message>
        <source>TAG</source>
        <comment>package inspect: a column heading</comment>
        <translation>ÉTIQUETTE</translation>
    </message>
    <message>
        <source>NAME</source>
        <comment>package inspect: a column heading, the file name</comment>
        <translation>NOM</translation>
    </message>
    <message>
        <source>VERSION</source>
        <comment>package inspect: a column heading</comment>
        <translation>VERSION</translation>
    </message>
    <message>
        <source>OFFSET</source>
        <comment>package inspect: a column heading</comment>
        <translation>POSITION</translation>
    </message>
    <message>
        <source>SIZE</source>
        <comment>package inspect: a column heading</comment>
        <translation>TAILLE</translation>
    </message>
    <message>
        <source>STORED</source>
        <comment>package inspect: a column heading, the compressed size</comment>
        <translation>STOCKÉ</translation>
    </message>
    <message>
        <source>unreadable</source>
        <comment>package inspect: a stream</comment>
        <translation>illisible</translation>
    </message>
    <message>
        <source>(tag repeated: not used)</source>
        <comment>package inspect: an image</comment>
        <translation>(étiquette répétée : non utilisée)</translation>
    </message>
    <message>
        <source>signature: %1</source>
        <comment>package verify</comment>
        <translation>signature : %1</translation>
    </message>
    <message>
        <source>%1: the package has no version (missing, or reads as 255): the updater refuses it</source>
        <translation>%1 : le paquet n&apos;a pas de version (absente, ou lue comme 255) : le programme de mise à jour le refuse</translation>
    </message>
    <message>
        <source>%1: image %2</source>
        <comment>%1 is a package file, %2 an image&apos;s tag</comment>
        <translation>%1 : image %2</translation>
    </message>
    <message>
        <source>warning: %1 repeats a tag; the updater uses only the first image with it</source>
        <comment>%1 names an image</comment>
        <translation>avertissement : %1 répète une étiquette ; le programme de mise à jour n&apos;utilise que la première image qui la porte</translation>
    </message>
    <message>
        <source>cannot open its stream at offset %1: %2</source>
        <translation>impossible d&apos;ouvrir son flux à la position %1 : %2</translation>
    </message>
    <message>
        <source>its entry records a size of %1 bytes but its stream holds %2</source>
        <translation>son entrée indique une taille de %1 octets mais son flux en contient %2</translation>
    </message>
    <message>
        <source>%1: %2 bytes in %3 chunk, version %4: ok</source>
        <comment>package verify: an image</comment>
        <translation>%1 : %2 octets en %3 bloc, version %4 : correct</translation>
    </message>
    <message>
        <source>%1: %2 bytes in %3 chunks, version %4: ok</source>
        <comment>package verify: an image</comment>
        <translation>%1 : %2 octets en %3 blocs, version %4 : correct</translation>
    </message>
    <message>
        <source>%1: damaged: %2 problem found</source>
        <comment>package verify</comment>
        <translation>%1 : endommagé : %2 problème trouvé</translation>
    </message>
    <message>
        <source>%1: damaged: %2 problems found</source>
        <comment>package verify</comment>
        <translation>%1 : endommagé : %2 problèmes trouvés</translation>
    </message>
    <message>
        <source>%1: verified: version %2, %3 image</source>
        <comment>package verify</comment>
        <translation>%1 : vérifié : version %2, %3 image</translation>
    </message>
    <message>
        <source>%1: verified: version %2, %3 images</source>
        <comment>package verify</comment>
        <translation>%1 : vérifié : version %2, %3 images</translation>
    </message>
    <message>
        <source>Passphrase for %1: </source>
        <translation>Phrase secrète pour %1 : </translation>
    </message>
    <message>
        <source>the key %1 is encrypted and no right passphrase was given (it is asked for on a terminal)</source>
        <translation>la clé %1 est chiffrée et aucune phrase secrète correcte n&apos;a été donnée (elle est demandée sur un terminal)</translation>
    </message>
    <message>
        <source>cannot read a PEM private key from %1</source>
        <translation>impossible de lire une clé privée PEM dans %1</translation>
    </message>
    <message>
        <source>cannot read a PEM certificate from %1</source>
        <translation>impossible de lire un certificat PEM dans %1</translation>
    </message>
    <message>
        <source>the key %1 does not belong to the certificate %2</source>
        <translation>la clé %1 n&apos;appartient pas au certificat %2</translation>
    </message>
    <message>
        <source>cannot read %1 to its end</source>
        <translation>impossible de lire %1 jusqu&apos;au bout</translation>
    </message>
    <message>
        <source>the signature could not be made</source>
        <translation>la signature n&apos;a pas pu être faite</translation>
    </message>
    <message>
        <source>signed %1: %2 (%3 bytes) by %4, SHA-256 %5</source>
        <comment>package sign: the package, the signature file</comment>
        <translation>%1 signé : %2 (%3 octets) par %4, SHA-256 %5</translation>
    </message>
    <message>
        <source>warning: the updater will refuse this signature: %1</source>
        <translation>avertissement : le programme de mise à jour refusera cette signature : %1</translation>
    </message>
    <message>
        <source>warning: %1: %2</source>
        <comment>a file, then what is wrong with it</comment>
        <translation>avertissement : %1 : %2</translation>
    </message>
    <message>
        <source>extracted %1: %2 bytes to %3</source>
        <comment>package extract: an image&apos;s tag, a file</comment>
        <translation>%1 extrait : %2 octets vers %3</translation>
    </message>
    <message>
        <source>Build, inspect, verify and unpack update packages</source>
        <translation>Construire, inspecter, vérifier et déballer des paquets de mise à jour</translation>
    </message>
    <message>
        <source>Build an update package from image files</source>
        <translation>Construire un paquet de mise à jour à partir de fichiers image</translation>
    </message>
    <message>
        <source>Package file to write</source>
        <translation>Fichier paquet à écrire</translation>
    </message>
    <message>
        <source>Package version</source>
        <translation>Version du paquet</translation>
    </message>
    <message>
        <source>Package flags, decimal or 0x-hex (default 0)</source>
        <translation>Indicateurs du paquet, en décimal ou en hexadécimal 0x (par défaut 0)</translation>
    </message>
    <message>
        <source>Compression, 1 (fastest) to 12 (smallest), as libdeflate-gzip counts; every level makes packages every updater reads (default %1)</source>
        <translation>Compression, de 1 (la plus rapide) à 12 (la plus petite), comme la compte libdeflate-gzip ; chaque niveau fait des paquets que tout programme de mise à jour lit (par défaut %1)</translation>
    </message>
    <message>
        <source>Package attribute (repeatable)</source>
        <translation>Attribut du paquet (répétable)</translation>
    </message>
    <message>
        <source>Images: tag, file, and a version (default: the package&apos;s)</source>
        <translation>Images : étiquette, fichier et une version (par défaut : celle du paquet)</translation>
    </message>
    <message>
        <source>Package file</source>
        <translation>Fichier paquet</translation>
    </message>
    <message>
        <source>Check a package&apos;s signature and read and check every image stream</source>
        <translation>Vérifier la signature d&apos;un paquet, et lire et vérifier chaque flux d&apos;image</translation>
    </message>
    <message>
        <source>Exit status: 0 verified, 1 damaged or unreadable, 2 usage error, 8 the signature was refused (invalid, or absent where required).</source>
        <translation>Code de sortie : 0 vérifié, 1 endommagé ou illisible, 2 erreur d&apos;utilisation, 8 la signature a été refusée (invalide, ou absente là où elle est exigée).</translation>
    </message>
    <message>
        <source>Write a detached signature (CMS, DER) of a package with a code-signing key and certificate</source>
        <translation>Écrire une signature détachée (CMS, DER) d&apos;un paquet avec une clé et un certificat de signature de code</translation>
    </message>
    <message>
        <source>Private key (PEM); asked for its passphrase on a terminal</source>
        <translation>Clé privée (PEM) ; sa phrase secrète est demandée sur un terminal</translation>
    </message>
    <message>
        <source>Signing certificate (PEM), optionally followed by its issuing CAs</source>
        <translation>Certificat de signature (PEM), éventuellement suivi des AC qui l&apos;ont émis</translation>
    </message>
    <message>
        <source>Signature file (default: FILE.p7s)</source>
        <translation>Fichier de signature (par défaut : FILE.p7s)</translation>
    </message>
    <message>
        <source>Write one image of a package to a file</source>
        <translation>Écrire une image d&apos;un paquet dans un fichier</translation>
    </message>
    <message>
        <source>Tag of the image (case-sensitive)</source>
        <translation>Étiquette de l&apos;image (sensible à la casse)</translation>
    </message>
    <message>
        <source>File to write the image to</source>
        <translation>Fichier où écrire l&apos;image</translation>
    </message>
    <message>
        <source>chunk %1 of %2 (index %3, at file offset %4)</source>
        <translation>bloc %1 sur %2 (index %3, à la position %4 du fichier)</translation>
    </message>
    <message>
        <source>stream at file offset %1</source>
        <translation>flux à la position %1 du fichier</translation>
    </message>
    <message>
        <source>Write the system areas of a backup back to its disk (never the data partition)</source>
        <translation>Réécrire les zones système d&apos;une sauvegarde sur son disque (jamais la partition de données)</translation>
    </message>
    <message>
        <source>The backup image (FILE.json must lie beside it)</source>
        <translation>L&apos;image de sauvegarde (FILE.json doit se trouver à côté)</translation>
    </message>
    <message>
        <source>Write a backup whose MAC address or unique ID differs from the disk&apos;s, or onto a disk whose layout cannot be read</source>
        <translation>Écrire une sauvegarde dont l&apos;adresse MAC ou l&apos;ID unique diffère de celle du disque, ou sur un disque dont l&apos;organisation ne peut pas être lue</translation>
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
        <translation>La sauvegarde doit être complète (sa description présente, ses octets ceux qui ont été copiés), d&apos;un disque de même taille et de même organisation, et son organisation doit passer le contrôle d&apos;organisation. Chaque bloc écrit est relu et comparé. La partition de données n&apos;est jamais écrite, même avec --force : son emplacement est lu dans la table des partitions du disque lui-même, jamais dans la sauvegarde. Là où l&apos;administrateur exige des signatures (RequireSignature=true), aucun octet n&apos;atteint une partition de micrologiciel (noyau, système de fichiers racine, ConfLog, LogOn) sans qu&apos;un signataire de confiance s&apos;en porte garant : chacune n&apos;est écrite que là où la sauvegarde contient l&apos;image du paquet donné avec --package, qui doit se vérifier ; les autres restent telles quelles.

Code de sortie :
  0  succès
  1  l&apos;écriture a échoué en cours de route (relancez la restauration)
  2  erreur d&apos;utilisation (aussi : pas de --yes alors que l&apos;entrée standard n&apos;est pas un terminal)
  3  une question a reçu un refus ; rien n&apos;a été modifié
  4  aucun disque branché, ou DISK n&apos;en désigne aucun ou plusieurs
  5  le paquet donné avec --package manque ou est illisible
  7  le disque est occupé : un autre programme le met à jour, ou son verrou ne peut pas être pris
  8  la signature du paquet a été refusée
  9  la sauvegarde a été refusée : incomplète, endommagée, d&apos;un autre disque, son organisation est endommagée, ou elle écrirait dans la partition de données du disque ; rien n&apos;a été écrit
  11 le disque n&apos;a pas pu être ouvert
</translation>
    </message>
    <message>
        <source>Folder of trusted certificates (PEM) for the package&apos;s signature, instead of /etc/pellix-updater/trusted and ~/.config/pellix-updater/trusted (repeatable)</source>
        <translation>Dossier de certificats de confiance (PEM) pour la signature du paquet, au lieu de /etc/pellix-updater/trusted et ~/.config/pellix-updater/trusted (répétable)</translation>
    </message>
    <message>
        <source>Refuse a package without a valid signature</source>
        <translation>Refuser un paquet sans signature valide</translation>
    </message>
    <message>
        <source>Update every attached disk the package would change, all at the same time</source>
        <translation>Mettre à jour chaque disque branché que le paquet changerait, tous en même temps</translation>
    </message>
    <message>
        <source>Update these disks at the same time: names as DISK takes them, separated by commas</source>
        <translation>Mettre à jour ces disques en même temps : des noms tels que DISK les prend, séparés par des virgules</translation>
    </message>
    <message>
        <source>With --all or --disks: write at most N disks at once (default: all)</source>
        <translation>Avec --all ou --disks : écrire au plus N disques à la fois (par défaut : tous)</translation>
    </message>
    <message>
        <source>  With --all or --disks: 0 when every chosen disk ended well (updated, or left as it
         was because the package would not change it), otherwise the status of the
         first disk in the list&apos;s order that did not, named on the last line.
</source>
        <translation>  Avec --all ou --disks : 0 quand chaque disque choisi s&apos;est bien terminé (mis à jour, ou
         laissé tel quel parce que le paquet ne le changerait pas), sinon le code du
         premier disque, dans l&apos;ordre de la liste, pour lequel ce n&apos;est pas le cas, nommé sur la dernière ligne.
</translation>
    </message>
    <message>
        <source>         11 disk did not open or its layout is damaged (nothing written),
         12 version not recorded, 13 &quot;LinuxKernel&quot;,
         14 &quot;RootFS&quot;, 15 &quot;LogOn&quot; failed
</source>
        <translation>         11 le disque ne s&apos;est pas ouvert ou son organisation est endommagée (rien d&apos;écrit),
         12 version non enregistrée, 13 « LinuxKernel »,
         14 « RootFS », 15 « LogOn » en échec
</translation>
    </message>
    <message>
        <source>         11 disk did not open or its layout is damaged (nothing written),
         12 users list, 13 network settings,
         14 device name, 15 &quot;ConfLog&quot; failed
</source>
        <translation>         11 le disque ne s&apos;est pas ouvert ou son organisation est endommagée (rien d&apos;écrit),
         12 liste des utilisateurs, 13 réglages réseau,
         14 nom d&apos;appareil, 15 « ConfLog » en échec
</translation>
    </message>
    <message>
        <source>Update package (default: pellixupdate.cab or .pellixupdate.cab in the working directory)</source>
        <translation>Paquet de mise à jour (par défaut : pellixupdate.cab ou .pellixupdate.cab dans le dossier de travail)</translation>
    </message>
    <message>
        <source>Write the package&apos;s firmware to a disk (asks first; make a backup before)</source>
        <translation>Écrire le micrologiciel du paquet sur un disque (demande d&apos;abord ; faites une sauvegarde avant)</translation>
    </message>
    <message>
        <source>Write every image whatever its version (a downgrade always does)</source>
        <translation>Écrire chaque image quelle que soit sa version (un retour en arrière le fait toujours)</translation>
    </message>
    <message>
        <source>Reset a disk&apos;s settings to factory default: users, network, name, ConfLog</source>
        <translation>Remettre les réglages d&apos;un disque aux valeurs d&apos;usine : utilisateurs, réseau, nom, ConfLog</translation>
    </message>
    <message>
        <source>valid: %1</source>
        <comment>a package&apos;s signature; %1 names the signer</comment>
        <translation>valide : %1</translation>
    </message>
    <message>
        <source>none: unsigned package</source>
        <comment>a package&apos;s signature</comment>
        <translation>aucune : paquet non signé</translation>
    </message>
    <message>
        <source>INVALID: %1 (signer: %2)</source>
        <comment>a package&apos;s signature; %1 is why, %2 names the signer</comment>
        <translation>INVALIDE : %1 (signataire : %2)</translation>
    </message>
    <message>
        <source>INVALID: %1</source>
        <comment>a package&apos;s signature; %1 is why</comment>
        <translation>INVALIDE : %1</translation>
    </message>
    <message>
        <source>PELLIX_SERVE_LOGIN_TIMEOUT_MS=%1 is not a number of milliseconds from 1 to 600000</source>
        <translation>PELLIX_SERVE_LOGIN_TIMEOUT_MS=%1 n&apos;est pas un nombre de millisecondes de 1 à 600000</translation>
    </message>
    <message>
        <source>%1 is for the iSCSI front: --usb listens on a Unix socket of your own</source>
        <translation>%1 est pour l&apos;accès iSCSI : --usb écoute sur un socket Unix à vous seul</translation>
    </message>
    <message>
        <source>--listen %1 is not ADDRESS:PORT (for example 127.0.0.1:3260)</source>
        <translation>--listen %1 n&apos;est pas ADRESSE:PORT (par exemple 127.0.0.1:3260)</translation>
    </message>
    <message>
        <source>--serial %1 is not 1 to 126 printable ASCII characters without blanks</source>
        <translation>--serial %1 n&apos;est pas fait de 1 à 126 caractères ASCII imprimables sans espace</translation>
    </message>
    <message>
        <source>cannot serve %1: %2</source>
        <translation>impossible de servir %1 : %2</translation>
    </message>
    <message>
        <source>not a disk image file</source>
        <translation>ce n&apos;est pas un fichier image disque</translation>
    </message>
    <message>
        <source>cannot serve %1: it cannot be locked against other programs</source>
        <translation>impossible de servir %1 : elle ne peut pas être verrouillée contre les autres programmes</translation>
    </message>
    <message>
        <source>cannot make a private folder for the USB socket: XDG_RUNTIME_DIR, TMPDIR and /tmp each belong to another user or may be changed by others</source>
        <translation>impossible de créer un dossier privé pour le socket USB : XDG_RUNTIME_DIR, TMPDIR et /tmp appartiennent chacun à un autre utilisateur ou peuvent être modifiés par d’autres</translation>
    </message>
    <message>
        <source>cannot write the secret to %1: its folder belongs to another user or may be changed by others (give --secret-file in a folder of yours)</source>
        <translation>impossible d’écrire le secret dans %1 : son dossier appartient à un autre utilisateur ou peut être modifié par d’autres (donnez --secret-file dans un dossier à vous)</translation>
    </message>
    <message>
        <source>its folder belongs to another user or may be changed by others</source>
        <translation>son dossier appartient à un autre utilisateur ou peut être modifié par d’autres</translation>
    </message>
    <message>
        <source>cannot make a private folder for the USB socket: %1</source>
        <translation>impossible de créer un dossier privé pour le socket USB : %1</translation>
    </message>
    <message>
        <source>cannot make a secret: %1</source>
        <translation>impossible de créer un secret : %1</translation>
    </message>
    <message>
        <source>cannot write the secret to %1: %2 (it is not a file of yours; remove it or give --secret-file)</source>
        <translation>impossible d&apos;écrire le secret dans %1 : %2 (ce n&apos;est pas un de vos fichiers ; supprimez-le ou donnez --secret-file)</translation>
    </message>
    <message>
        <source>cannot write the secret to %1: %2</source>
        <translation>impossible d&apos;écrire le secret dans %1 : %2</translation>
    </message>
    <message>
        <source>cannot watch for signals: %1</source>
        <translation>impossible de surveiller les signaux : %1</translation>
    </message>
    <message>
        <source>the path is too long for a Unix socket</source>
        <translation>le chemin est trop long pour un socket Unix</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <translation>%1 est un dossier</translation>
    </message>
    <message>
        <source>cannot create a file in %1: %2</source>
        <translation>impossible de créer un fichier dans %1 : %2</translation>
    </message>
    <message>
        <source>writing %1 failed: %2</source>
        <translation>l&apos;écriture de %1 a échoué : %2</translation>
    </message>
    <message>
        <source>writing %1 failed: the file is not open</source>
        <translation>l&apos;écriture de %1 a échoué : le fichier n&apos;est pas ouvert</translation>
    </message>
    <message>
        <source>cannot put the file in place as %1: %2</source>
        <translation>impossible de mettre le fichier en place sous le nom %1 : %2</translation>
    </message>
    <message>
        <source>%1 exists</source>
        <translation>%1 existe</translation>
    </message>
    <message>
        <source>--attribute %1: %2</source>
        <translation>--attribute %1 : %2</translation>
    </message>
    <message>
        <source>version %1 is not MAJOR.MINOR (for example 1.2)</source>
        <translation>la version %1 n&apos;est pas MAJOR.MINOR (par exemple 1.2)</translation>
    </message>
    <message>
        <source>version %1 is out of range: major and minor go from 0 to 15</source>
        <translation>la version %1 est hors limites : majeure et mineure vont de 0 à 15</translation>
    </message>
    <message>
        <source>size %1 is not N[K|M|G] (for example 64M or 1G)</source>
        <translation>la taille %1 n&apos;est pas N[K|M|G] (par exemple 64M ou 1G)</translation>
    </message>
    <message>
        <source>MAC address %1 is not six hexadecimal pairs like 02:00:00:12:34:56</source>
        <translation>l&apos;adresse MAC %1 n&apos;est pas faite de six paires hexadécimales comme 02:00:00:12:34:56</translation>
    </message>
    <message>
        <source>MAC address %1 is a multicast address, not one a disk can own</source>
        <translation>l&apos;adresse MAC %1 est une adresse de multidiffusion, pas une qu&apos;un disque puisse avoir</translation>
    </message>
    <message>
        <source>user %1 is not NAME:PASSWORD[:ro]</source>
        <translation>l&apos;utilisateur %1 n&apos;est pas NOM:MOT_DE_PASSE[:ro]</translation>
    </message>
    <message>
        <source>image %1 is not TAG=FILE[@MAJOR.MINOR]</source>
        <translation>l&apos;image %1 n&apos;est pas TAG=FILE[@MAJOR.MINOR]</translation>
    </message>
    <message>
        <source>image tag %1 must be printable ASCII (the updater reads tags byte by byte)</source>
        <translation>l&apos;étiquette d&apos;image %1 doit être en ASCII imprimable (le programme de mise à jour lit les étiquettes octet par octet)</translation>
    </message>
    <message>
        <source>image %1: %2</source>
        <comment>an image&apos;s tag, then what is wrong with it</comment>
        <translation>image %1 : %2</translation>
    </message>
    <message>
        <source>image %1: version 15.15 means &quot;no version&quot;; the updater would skip the image</source>
        <translation>image %1 : la version 15.15 signifie « aucune version » ; le programme de mise à jour sauterait l&apos;image</translation>
    </message>
    <message>
        <source>image %1 names no file</source>
        <translation>l&apos;image %1 ne nomme aucun fichier</translation>
    </message>
    <message>
        <source>cannot watch for SIGINT and SIGTERM</source>
        <translation>impossible de surveiller SIGINT et SIGTERM</translation>
    </message>
    <message>
        <source>cannot watch: this system does not announce disks coming and going (no udev)</source>
        <translation>surveillance impossible : ce système n&apos;annonce pas l&apos;arrivée et le départ des disques (pas d&apos;udev)</translation>
    </message>
    <message>
        <source>it is not JSON</source>
        <comment>a backup&apos;s description</comment>
        <translation>ce n&apos;est pas du JSON</translation>
    </message>
    <message>
        <source>it does not describe a Pellix backup</source>
        <comment>a backup&apos;s description</comment>
        <translation>elle ne décrit pas une sauvegarde Pellix</translation>
    </message>
    <message>
        <source>a field is missing or has the wrong type</source>
        <comment>a backup&apos;s description</comment>
        <translation>un champ manque ou n&apos;a pas le bon type</translation>
    </message>
    <message>
        <source>its capacity is not a whole number of blocks</source>
        <comment>a backup&apos;s description</comment>
        <translation>sa capacité n&apos;est pas un nombre entier de blocs</translation>
    </message>
    <message>
        <source>its list of areas does not fit the disk</source>
        <comment>a backup&apos;s description</comment>
        <translation>sa liste de zones ne correspond pas au disque</translation>
    </message>
    <message>
        <source>it lists no areas or no digest</source>
        <comment>a backup&apos;s description</comment>
        <translation>elle ne donne aucune zone ou aucune empreinte</translation>
    </message>
    <message>
        <source>no blocks at block %1</source>
        <translation>aucun bloc au bloc %1</translation>
    </message>
    <message>
        <source>blocks %1 to %2</source>
        <translation>blocs %1 à %2</translation>
    </message>
    <message>
        <source>its partition table holds %1 partitions where a Pellix disk has six (one more at %2)</source>
        <translation>sa table des partitions contient %1 partitions là où un disque Pellix en a six (une de plus à %2)</translation>
    </message>
    <message>
        <source>its data partition (%1) is not where the disk&apos;s is (%2): its partition table would move the owner&apos;s files</source>
        <translation>sa partition de données (%1) n&apos;est pas là où est celle du disque (%2) : sa table des partitions déplacerait les fichiers du propriétaire</translation>
    </message>
    <message>
        <source>none</source>
        <comment>a backup&apos;s data partition</comment>
        <translation>aucune</translation>
    </message>
    <message>
        <source>its %1 area (%2) lies inside the disk&apos;s data partition (%3)</source>
        <comment>%1 is a role&apos;s name</comment>
        <translation>sa zone %1 (%2) se trouve dans la partition de données du disque (%3)</translation>
    </message>
    <message>
        <source>a record of its partition table (block %1) lies inside the disk&apos;s data partition (%2)</source>
        <translation>un enregistrement de sa table des partitions (bloc %1) se trouve dans la partition de données du disque (%2)</translation>
    </message>
    <message>
        <source>Usage</source>
        <comment>--help: the heading of the command line</comment>
        <translation>Utilisation</translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <comment>--help: in the command line</comment>
        <translation>OPTIONS</translation>
    </message>
    <message>
        <source>SUBCOMMAND</source>
        <comment>--help: in the command line</comment>
        <translation>SOUS-COMMANDE</translation>
    </message>
    <message>
        <source>SUBCOMMANDS</source>
        <comment>--help: in the command line</comment>
        <translation>SOUS-COMMANDES</translation>
    </message>
    <message>
        <source>REQUIRED</source>
        <comment>--help: after an option that must be given</comment>
        <translation>OBLIGATOIRE</translation>
    </message>
    <message>
        <source>Positionals</source>
        <comment>--help: the heading of the arguments</comment>
        <translation>Arguments</translation>
    </message>
    <message>
        <source>Options</source>
        <comment>--help: the heading of the options</comment>
        <translation>Options</translation>
    </message>
    <message>
        <source>Subcommands</source>
        <comment>--help: the heading of the commands</comment>
        <translation>Sous-commandes</translation>
    </message>
    <message>
        <source>%1 cannot be read into a private copy in %2: %3; nothing was written</source>
        <translation>%1 ne peut pas être lue dans une copie privée dans %2 : %3 ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>the file could not be read or written</source>
        <translation>le fichier n’a pas pu être lu ou écrit</translation>
    </message>
    <message>
        <source>%1: its description puts the data partition elsewhere than the disk&apos;s table does; nothing was written</source>
        <translation>%1 : sa description place la partition de données ailleurs que la table du disque ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>%1 has a partition table that Linux would read otherwise, so nothing says where its data partition lies: give --force to take it from the backup; nothing was written</source>
        <translation>%1 a une table de partitions que Linux lirait autrement, rien ne dit donc où se trouve sa partition de données : donnez --force pour la prendre de la sauvegarde ; rien n’a été écrit</translation>
    </message>
    <message>
        <source>%1: left as it is, since signatures are required and no trusted signer vouched for the backup&apos;s bytes (give --package FILE with the package whose images it holds)</source>
        <translation>%1 : laissée telle quelle, car des signatures sont exigées et aucun signataire de confiance ne se porte garant des octets de la sauvegarde (donnez --package FICHIER avec le paquet dont elle contient les images)</translation>
    </message>
    <message>
        <source>%1: left as it is, since the backup&apos;s bytes are not the image of %2</source>
        <translation>%1 : laissée telle quelle, car les octets de la sauvegarde ne sont pas l’image de %2</translation>
    </message>
    <message>
        <source>%1: written, the backup holds the image of %2</source>
        <translation>%1 : écrite, la sauvegarde contient l’image de %2</translation>
    </message>
    <message>
        <source>firmware partition %1 (%2)</source>
        <translation>partition de micrologiciel %1 (%2)</translation>
    </message>
    <message>
        <source>The update package whose images the backup&apos;s firmware partitions must be: only those are written (where signatures are required, none without it)</source>
        <translation>Le paquet de mise à jour dont les partitions de micrologiciel de la sauvegarde doivent être les images : seules celles-ci sont écrites (là où des signatures sont exigées, aucune sans lui)</translation>
    </message>
    <message>
        <source>Exit status: 0 success, 1 failure, 2 usage error; update, reset, backup, verify and package verify have more (pellixctl COMMAND --help, pellixctl(1)).</source>
        <translation>Code de sortie : 0 succès, 1 échec, 2 erreur d&apos;utilisation ; update, reset, backup, verify et package verify en ont d&apos;autres (pellixctl COMMANDE --help, pellixctl(1)).</translation>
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
        <translation>Code de sortie :
  0      succès
  1      échec non listé ci-dessous
  2      erreur d&apos;utilisation (aussi : pas de --yes alors que l&apos;entrée standard n&apos;est pas un terminal)
  3      une question a reçu un refus ; rien n&apos;a été modifié
  4      aucun disque branché, ou DISK n&apos;en désigne aucun ou plusieurs
  5      paquet de mise à jour absent, illisible ou sans version
  7      le disque est occupé : un autre programme le met à jour, ou son verrou ne peut
         pas être pris (rien n&apos;a été modifié)
  8      la signature du paquet a été refusée (invalide, ou absente là où elle est exigée)
  10     (verify) le disque ne contient pas le paquet
  11-15  l&apos;opération a échoué avec l&apos;erreur -1 à -5 de la fenêtre (code = 10 + N) :
</translation>
    </message>
    <message>
        <source>%1: matches</source>
        <translation>%1 : identique</translation>
    </message>
    <message>
        <source>%1: differs from block %2 of the disk (block %3 of its partition)</source>
        <translation>%1 : diffère à partir du bloc %2 du disque (bloc %3 de sa partition)</translation>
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
        <source>Version: %1, as in the package</source>
        <translation>Version : %1, comme dans le paquet</translation>
    </message>
    <message>
        <source>Version: %1; the package&apos;s is %2</source>
        <translation>Version : %1 ; celle du paquet est %2</translation>
    </message>
    <message>
        <source>The disk holds package %1.</source>
        <translation>Le disque contient le paquet %1.</translation>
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
        <source>its version record says %1</source>
        <translation>son enregistrement de version indique %1</translation>
    </message>
    <message>
        <source>The disk does not hold package %1: %2.</source>
        <translation>Le disque ne contient pas le paquet %1 : %2.</translation>
    </message>
    <message>
        <source>its records do not read</source>
        <translation>ses enregistrements ne se lisent pas</translation>
    </message>
    <message>
        <source>Reading %1 back (%2%)</source>
        <translation>Relecture de %1 (%2 %)</translation>
    </message>
    <message>
        <source>Check that a disk holds an update package: its images and its version, read back</source>
        <translation>Vérifier qu&apos;un disque contient un paquet de mise à jour : ses images et sa version, relues</translation>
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
        <translation>Chaque image du paquet (LinuxKernel, RootFS, LogOn) est comparée à ce que contient sa partition, octet par octet jusqu&apos;à la fin de l&apos;image, et l&apos;enregistrement de version du disque à la version du paquet. Un bloc cité est compté depuis le début du disque. Rien n&apos;est écrit sur le disque ; d&apos;autres programmes peuvent le lire pendant ce temps, aucun ne peut y écrire.

Code de sortie :
  0   le disque contient le paquet : chaque image qu&apos;il apporte est identique, et la version aussi
  1   le disque n&apos;a pas pu être lu (la raison vient du disque)
  2   erreur d&apos;utilisation
  4   aucun disque branché, ou DISK n&apos;en désigne aucun ou plusieurs
  5   paquet de mise à jour absent, illisible ou sans version, ou l&apos;une de ses images est endommagée
  7   le disque est occupé : un autre programme le met à jour, ou son verrou ne peut pas être pris
  8   la signature du paquet a été refusée (invalide, ou absente là où elle est exigée)
  10  le disque ne contient pas le paquet : une image ou la version diffère
  11  le disque ne s&apos;est pas ouvert ou son organisation est endommagée
</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <comment>list: before the package&apos;s release notes</comment>
        <translation>Notes de version :</translation>
    </message>
    <message>
        <source>--notes %1: expected FILE or LANG=FILE, LANG like de, fr or pt_BR</source>
        <translation>--notes %1 : FICHIER ou LANGUE=FICHIER attendu, LANGUE comme de, fr ou pt_BR</translation>
    </message>
    <message>
        <source>--notes %1</source>
        <translation>--notes %1</translation>
    </message>
    <message>
        <source>%1: the default notes are given twice</source>
        <translation>%1 : les notes par défaut sont données deux fois</translation>
    </message>
    <message>
        <source>%1: notes in %2 are given twice</source>
        <translation>%1 : les notes en %2 sont données deux fois</translation>
    </message>
    <message>
        <source>%1: a package carries notes in at most %2 languages, the default included</source>
        <translation>%1 : un paquet porte des notes en %2 langues au plus, notes par défaut comprises</translation>
    </message>
    <message>
        <source>%1: cannot read %2: %3</source>
        <comment>%1 is the option, %2 a file, %3 the reason</comment>
        <translation>%1 : impossible de lire %2 : %3</translation>
    </message>
    <message>
        <source>%1: %2 is longer than %3 bytes, the most a package carries in one language</source>
        <translation>%1 : %2 dépasse %3 octets, le plus qu&apos;un paquet porte dans une langue</translation>
    </message>
    <message>
        <source>%1: %2 is not UTF-8 text</source>
        <translation>%1 : %2 n&apos;est pas du texte UTF-8</translation>
    </message>
    <message>
        <source>%1: %2 holds control characters a package cannot carry (only tabs and line breaks are kept)</source>
        <translation>%1 : %2 contient des caractères de contrôle qu&apos;un paquet ne peut pas porter (seuls les tabulations et les sauts de ligne sont gardés)</translation>
    </message>
    <message>
        <source>%1: %2 is empty</source>
        <translation>%1 : %2 est vide</translation>
    </message>
    <message>
        <source>--notes %1: %2</source>
        <translation>--notes %1 : %2</translation>
    </message>
    <message>
        <source>Release notes</source>
        <comment>package inspect: a label</comment>
        <translation>Notes de version</translation>
    </message>
    <message>
        <source>Release notes from a UTF-8 text file, at most %1 bytes; LANG=FILE for a language (de, fr, pt_BR...), FILE alone for the default (repeatable)</source>
        <translation>Notes de version tirées d&apos;un fichier texte UTF-8, %1 octets au plus ; LANGUE=FICHIER pour une langue (de, fr, pt_BR...), FICHIER seul pour les notes par défaut (répétable)</translation>
    </message>
    <message>
        <source>Show a package&apos;s header, version, flags, attributes, images and release notes</source>
        <translation>Montrer l&apos;en-tête, la version, les indicateurs, les attributs, les images et les notes de version d&apos;un paquet</translation>
    </message>
    <message>
        <source>default</source>
        <comment>release notes: the notes in no particular language</comment>
        <translation>par défaut</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <comment>update: before the package&apos;s release notes</comment>
        <translation>Notes de version :</translation>
    </message>
</context>
</TS>

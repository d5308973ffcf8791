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
        <source>permission denied opening %1: install the Pellix access rule (the updater offers it at start) or use an account allowed to write to the drive</source>
        <translation>accès refusé à l&apos;ouverture de %1 : installez la règle d&apos;accès Pellix (le programme de mise à jour la propose au démarrage) ou utilisez un compte autorisé à écrire sur le disque</translation>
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
        <source>the disk cannot be locked against other programs (%1); install the Pellix access rule (the updater offers it at start) or use an account allowed to write to the drive; nothing was changed</source>
        <translation>le disque ne peut pas être verrouillé contre les autres programmes (%1) ; installez la règle d&apos;accès Pellix (le programme de mise à jour la propose au démarrage) ou utilisez un compte autorisé à écrire sur le disque ; rien n&apos;a été modifié</translation>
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
        <translation>--image ne peut pas être donné avec --all ou --disks : l'image est le seul disque</translation>
    </message>
    <message>
        <source>does not open: %1</source>
        <translation>ne s'ouvre pas : %1</translation>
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
        <translation>Laissez chacun d'eux branché et l'ordinateur allumé jusqu'à ce que tous aient fini. Continuer ?</translation>
    </message>
    <message>
        <source>%1 updated, %2 failed or refused, %3 left as they were</source>
        <translation>%1 mis à jour, %2 en échec ou refusés, %3 laissés tels quels</translation>
    </message>
    <message>
        <source>; the exit status is that of %1</source>
        <translation>; le code de sortie est celui de %1</translation>
    </message>
</context>
</TS>

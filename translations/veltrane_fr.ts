<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AboutPanel</name>
    <message>
        <source>About %1</source>
        <translation>À propos de %1</translation>
    </message>
    <message>
        <source>%1 logo</source>
        <translation>Logo de %1</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>AppDelegate</name>
    <message>
        <source>&amp;Veltrane</source>
        <translation>&amp;Veltrane</translation>
    </message>
    <message>
        <source>&amp;About Veltrane</source>
        <translation>À &amp;propos de Veltrane</translation>
    </message>
    <message>
        <source>Send &amp;Feedback…</source>
        <translation>Envoyer des &amp;commentaires…</translation>
    </message>
    <message>
        <source>&amp;Quit Veltrane</source>
        <translation>&amp;Quitter Veltrane</translation>
    </message>
    <message>
        <source>Veltrane cannot start when you log in: its entry could not be written to the folder “%1”.</source>
        <translation>Veltrane ne peut pas démarrer à l’ouverture de session : son entrée n’a pas pu être écrite dans le dossier « %1 ».</translation>
    </message>
    <message>
        <source>No panel tray was found on this desktop, so the status icon cannot be shown. It appears once the panel has one (on GNOME, with the AppIndicator extension).</source>
        <translation>Aucune zone de notification n’a été trouvée dans le tableau de bord de ce bureau : l’icône d’état ne peut pas s’afficher. Elle apparaîtra dès que le tableau de bord en aura une (sous GNOME, avec l’extension AppIndicator).</translation>
    </message>
</context>
<context>
    <name>CommandLauncher</name>
    <message>
        <source>Try &quot;veltrane --help&quot;.</source>
        <extracomment>After a refused command line; the command stays as it is.</extracomment>
        <translation>Essayez « veltrane --help ».</translation>
    </message>
    <message>
        <source>unknown option &quot;%1&quot;</source>
        <translation>option inconnue « %1 »</translation>
    </message>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight, %7 bytes of caches removed; %8 items not removed</source>
        <extracomment>One pass in a line: the browser, its counts, the bytes of its caches, the items it could not remove.</extracomment>
        <translation>%1 : %2 cookies (%3 de pistage), %4 bases de données, %5 Flash, %6 Silverlight, %7 octets de cache supprimés ; %8 éléments non supprimés</translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation>Utilisation :</translation>
    </message>
    <message>
        <source>preview: what a pass would remove now and what it keeps, for BROWSER or every installed browser; nothing is changed.
clean: a pass for BROWSER now, as when it quits.
status: whether cleaning is on, whether the daemon runs, the browsers installed.
history: the recent passes, newest first (with --json, their records oldest first).
--json prints each pass&apos;s record as one line of JSON (see VeltraneWorker(1)).
</source>
        <extracomment>The launcher&apos;s --help text after its synopsis; subcommands, options and BROWSER stay as they are.</extracomment>
        <translation>preview : ce qu’un nettoyage supprimerait maintenant et ce qu’il garderait, pour BROWSER ou chaque navigateur installé ; rien n’est modifié.
clean : un nettoyage de BROWSER maintenant, comme à sa fermeture.
status : si le nettoyage est activé, si le service tourne, les navigateurs installés.
history : les nettoyages récents, le plus récent d’abord (avec --json, leurs enregistrements, le plus ancien d’abord).
--json affiche l’enregistrement de chaque nettoyage sur une ligne de JSON (voir VeltraneWorker(1)).
</translation>
    </message>
    <message>
        <source>a subcommand is needed</source>
        <translation>une sous-commande est nécessaire</translation>
    </message>
    <message>
        <source>unknown subcommand &quot;%1&quot;</source>
        <translation>sous-commande inconnue « %1 »</translation>
    </message>
    <message>
        <source>preview takes one browser at most</source>
        <translation>preview accepte un navigateur au plus</translation>
    </message>
    <message>
        <source>clean takes one browser name</source>
        <translation>clean accepte un seul nom de navigateur</translation>
    </message>
    <message>
        <source>status takes no arguments</source>
        <translation>status n’accepte aucun argument</translation>
    </message>
    <message>
        <source>Cleaning: %1
Daemon: %2
Installed browsers: %3
</source>
        <translation>Nettoyage : %1
Service : %2
Navigateurs installés : %3
</translation>
    </message>
    <message>
        <source>on</source>
        <translation>activé</translation>
    </message>
    <message>
        <source>off</source>
        <translation>désactivé</translation>
    </message>
    <message>
        <source>running</source>
        <translation>en cours d’exécution</translation>
    </message>
    <message>
        <source>not running</source>
        <translation>arrêté</translation>
    </message>
    <message>
        <source>%1 did not run to its end</source>
        <translation>%1 ne s’est pas exécuté jusqu’au bout</translation>
    </message>
    <message>
        <source>history takes no browser</source>
        <translation>history n’accepte aucun navigateur</translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>Recent clean-ups</source>
        <translation>Nettoyages récents</translation>
    </message>
    <message>
        <source>Browsers</source>
        <translation>Navigateurs</translation>
    </message>
    <message>
        <source>No browser was found on this computer.</source>
        <translation>Aucun navigateur n’a été trouvé sur cet ordinateur.</translation>
    </message>
    <message>
        <source>&amp;Clean-ups, newest first</source>
        <translation>&amp;Nettoyages, les plus récents d’abord</translation>
    </message>
    <message>
        <source>Clean-ups, newest first</source>
        <translation>Nettoyages, les plus récents d’abord</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Heure</translation>
    </message>
    <message>
        <source>Browser</source>
        <translation>Navigateur</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Supprimé</translation>
    </message>
    <message>
        <source>Not removed</source>
        <translation>Non supprimé</translation>
    </message>
    <message>
        <source>&amp;Per site</source>
        <translation>&amp;Par site</translation>
    </message>
    <message>
        <source>Per site</source>
        <translation>Par site</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>Cookies</source>
        <translation>Cookies</translation>
    </message>
    <message>
        <source>Tracking cookies</source>
        <translation>Cookies de suivi</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>Stockage</translation>
    </message>
    <message>
        <source>Databases</source>
        <translation>Bases de données</translation>
    </message>
    <message>
        <source>Cache</source>
        <translation>Cache</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>HistoryController</name>
    <message>
        <source>What would go now</source>
        <translation>Ce qui partirait maintenant</translation>
    </message>
    <message>
        <source>What would go now from %1</source>
        <translation>Ce qui partirait maintenant de %1</translation>
    </message>
    <message>
        <source>Lists what a clean-up of %1 would remove now, without removing anything</source>
        <translation>Liste ce qu’un nettoyage de %1 supprimerait maintenant, sans rien supprimer</translation>
    </message>
    <message>
        <source>Clean now</source>
        <translation>Nettoyer maintenant</translation>
    </message>
    <message>
        <source>Clean %1 now</source>
        <translation>Nettoyer %1 maintenant</translation>
    </message>
    <message>
        <source>The history could not be read: %1</source>
        <translation>L’historique n’a pas pu être lu : %1</translation>
    </message>
    <message>
        <source>No clean-up has been recorded yet.</source>
        <translation>Aucun nettoyage n’a encore été enregistré.</translation>
    </message>
    <message>
        <source>Per site</source>
        <translation>Par site</translation>
    </message>
    <message>
        <source>%1, %2, per site</source>
        <extracomment>The title of a clean-up&apos;s details: the browser&apos;s name and when it was cleaned.</extracomment>
        <translation>%1, %2, par site</translation>
    </message>
    <message>
        <source>kept: %1</source>
        <extracomment>A site a clean-up keeps, and why (for example the saved password that keeps it).</extracomment>
        <translation>conservé : %1</translation>
    </message>
    <message>
        <source>No site was recorded for this clean-up.</source>
        <translation>Aucun site n’a été enregistré pour ce nettoyage.</translation>
    </message>
    <message>
        <source>Looking at what would go from %1…</source>
        <translation>Recherche de ce qui partirait de %1…</translation>
    </message>
    <message>
        <source>Cleaning %1…</source>
        <translation>Nettoyage de %1…</translation>
    </message>
    <message>
        <source>%1 was cleaned.</source>
        <translation>%1 a été nettoyé.</translation>
    </message>
    <message>
        <source>%1 could not be cleaned.</source>
        <translation>%1 n’a pas pu être nettoyé.</translation>
    </message>
    <message>
        <source>What would go now from %1: %2</source>
        <translation>Ce qui partirait maintenant de %1 : %2</translation>
    </message>
    <message>
        <source>The worker refused to look at %1 without cleaning it: %2</source>
        <translation>Le processus auxiliaire a refusé d’examiner %1 sans le nettoyer : %2</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>aucune raison donnée</translation>
    </message>
    <message>
        <source>What would go from %1 could not be found out.</source>
        <translation>Impossible de savoir ce qui partirait de %1.</translation>
    </message>
    <message>
        <source>%1 is running</source>
        <translation>%1 est ouvert</translation>
    </message>
    <message>
        <source>Quit %1 to clean it; it is cleaned when it quits anyway</source>
        <translation>Quittez %1 pour le nettoyer ; il est de toute façon nettoyé quand il se ferme</translation>
    </message>
    <message>
        <source>Removes the data of %1 now, as when it quits</source>
        <translation>Supprime maintenant les données de %1, comme lorsqu’il se ferme</translation>
    </message>
    <message>
        <source>Caches: %1 in all, %2 of them by site</source>
        <extracomment>The caches of a clean-up: all of them, and how much of that the list shows by site.</extracomment>
        <translation>Caches : %1 en tout, dont %2 par site</translation>
    </message>
</context>
<context>
    <name>MenuBarAppDelegate</name>
    <message>
        <source>Start Veltrane</source>
        <translation>Démarrer Veltrane</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Préférences…</translation>
    </message>
    <message>
        <source>About Veltrane</source>
        <translation>À propos de Veltrane</translation>
    </message>
    <message>
        <source>Pause Veltrane</source>
        <translation>Suspendre Veltrane</translation>
    </message>
    <message>
        <source>Veltrane: cleaning is on</source>
        <translation>Veltrane : nettoyage activé</translation>
    </message>
    <message>
        <source>Veltrane: cleaning is paused</source>
        <translation>Veltrane : nettoyage en pause</translation>
    </message>
</context>
<context>
    <name>OnOffSwitchControl</name>
    <message>
        <source>On/off switch</source>
        <translation>Interrupteur marche/arrêt</translation>
    </message>
</context>
<context>
    <name>OnOffSwitchControlCell</name>
    <message>
        <source>ON</source>
        <extracomment>The switch&apos;s &quot;on&quot; side, shown beside its thumb: at most three capital letters.</extracomment>
        <translation>OUI</translation>
    </message>
    <message>
        <source>OFF</source>
        <extracomment>The switch&apos;s &quot;off&quot; side, shown beside its thumb: at most three capital letters.</extracomment>
        <translation>NON</translation>
    </message>
</context>
<context>
    <name>PassHistory</name>
    <message>
        <source>%1 cookies (%2 tracking), %3 databases, %4 Flash, %5 Silverlight</source>
        <extracomment>A clean-up&apos;s counts: cookies, of them tracking cookies, databases, Flash and Silverlight stores.</extracomment>
        <translation>%1 cookies (%2 de suivi), %3 bases de données, %4 Flash, %5 Silverlight</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>%1 not removed (%2 left on purpose, %3 failed)</source>
        <extracomment>Items a clean-up did not remove: left on purpose (a running browser, a link), or failed.</extracomment>
        <translation>%1 non supprimés (%2 laissés exprès, %3 en échec)</translation>
    </message>
    <message>
        <source>The history of clean-ups could not be read: %1</source>
        <translation>L’historique des nettoyages n’a pas pu être lu : %1</translation>
    </message>
    <message>
        <source>No clean-up has been recorded yet.</source>
        <translation>Aucun nettoyage n’a encore été enregistré.</translation>
    </message>
    <message>
        <source>problems: %1</source>
        <translation>problèmes : %1</translation>
    </message>
</context>
<context>
    <name>PassReport</name>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight removed; %7 items not removed (%8 refused, %9 failed)</source>
        <extracomment>The first line of a pass (or preview) for a terminal: the browser, what went, what stayed and why.</extracomment>
        <translation>%1 : %2 cookies (%3 de pistage), %4 bases de données, %5 Flash, %6 Silverlight supprimés ; %7 éléments non supprimés (%8 laissés exprès, %9 en échec)</translation>
    </message>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight would be removed; %7 items would stay (%8 refused, %9 failed)</source>
        <extracomment>The first line of a preview for a terminal: the browser, what would go, what would stay and why.</extracomment>
        <translation>%1 : %2 cookies (%3 de pistage), %4 bases de données, %5 Flash, %6 Silverlight seraient supprimés ; %7 éléments resteraient (%8 laissés exprès, %9 en échec)</translation>
    </message>
    <message>
        <source>caches: %1 bytes</source>
        <extracomment>The bytes of every cache of a pass.</extracomment>
        <translation>caches : %1 octets</translation>
    </message>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 storage, %5 databases, %6 bytes of caches</source>
        <extracomment>What went from one site: its name, then its counts.</extracomment>
        <translation>%1 : %2 cookies (%3 de pistage), %4 stockage, %5 bases de données, %6 octets de cache</translation>
    </message>
    <message>
        <source>kept: every site (the saved passwords could not be read)</source>
        <translation>gardé : chaque site (les mots de passe enregistrés n’ont pas pu être lus)</translation>
    </message>
    <message>
        <source>kept: %1 (%2)</source>
        <extracomment>A site kept, and why (the reasons as recorded).</extracomment>
        <translation>gardé : %1 (%2)</translation>
    </message>
</context>
<context>
    <name>Prefs</name>
    <message>
        <source>Veltrane Preferences</source>
        <translation>Préférences de Veltrane</translation>
    </message>
    <message>
        <source>Veltrane preferences</source>
        <translation>Préférences de Veltrane</translation>
    </message>
    <message>
        <source>&amp;Startup ▾</source>
        <extracomment>A button that opens a small panel below it; keep the arrow.</extracomment>
        <translation>&amp;Démarrage ▾</translation>
    </message>
    <message>
        <source>Status icon and start at login</source>
        <translation>Icône d’état et lancement à l’ouverture de session</translation>
    </message>
    <message>
        <source>Startup options</source>
        <translation>Options de démarrage</translation>
    </message>
    <message>
        <source>&amp;Clean up when a browser quits</source>
        <extracomment>The label beside the on/off switch.</extracomment>
        <translation>&amp;Nettoyer quand un navigateur se ferme</translation>
    </message>
    <message>
        <source>Cookies, site storage, Flash and Silverlight data and caches. Sites you keep a saved password for stay signed in.</source>
        <translation>Cookies, stockage des sites, données Flash et Silverlight et caches. Les sites dont vous gardez un mot de passe enregistré restent connectés.</translation>
    </message>
    <message>
        <source>Clean up when a browser quits</source>
        <extracomment>The on/off switch&apos;s name for screen readers.</extracomment>
        <translation>Nettoyer quand un navigateur se ferme</translation>
    </message>
    <message>
        <source>&amp;Remove everything, signed-in sites too</source>
        <translation>Tout &amp;supprimer, même les sites connectés</translation>
    </message>
    <message>
        <source>&amp;More options ▸</source>
        <extracomment>A button that opens a small panel beside it; keep the arrow.</extracomment>
        <translation>&amp;Plus d’options ▸</translation>
    </message>
    <message>
        <source>Notifications and secure deletion</source>
        <translation>Notifications et suppression sécurisée</translation>
    </message>
    <message>
        <source>More options</source>
        <translation>Plus d’options</translation>
    </message>
    <message>
        <source>Show a &amp;notification after each clean-up</source>
        <translation>Afficher une &amp;notification après chaque nettoyage</translation>
    </message>
    <message>
        <source>&amp;Overwrite files before removing them (slower)</source>
        <translation>&amp;Écraser les fichiers avant de les supprimer (plus lent)</translation>
    </message>
    <message>
        <source>Show a status &amp;icon in the panel</source>
        <translation>Afficher une &amp;icône d’état dans la barre</translation>
    </message>
    <message>
        <source>Start Veltrane when I &amp;log in</source>
        <translation>Lancer Veltrane à l’&amp;ouverture de session</translation>
    </message>
    <message>
        <source>&amp;Sites…</source>
        <translation>&amp;Sites…</translation>
    </message>
    <message>
        <source>The sites kept signed in, and your own lists</source>
        <translation>Les sites qui restent connectés, et vos propres listes</translation>
    </message>
    <message>
        <source>Sites</source>
        <translation>Sites</translation>
    </message>
    <message>
        <source>Startup message</source>
        <translation>Message de démarrage</translation>
    </message>
    <message>
        <source>Recent clean-&amp;ups…</source>
        <translation>Nettoyages réc&amp;ents…</translation>
    </message>
    <message>
        <source>What was removed and when; what would go now</source>
        <translation>Ce qui a été supprimé et quand ; ce qui partirait maintenant</translation>
    </message>
    <message>
        <source>Recent clean-ups</source>
        <translation>Nettoyages récents</translation>
    </message>
</context>
<context>
    <name>PrefsController</name>
    <message>
        <source>Close Window</source>
        <translation>Fermer la fenêtre</translation>
    </message>
    <message>
        <source>v%1</source>
        <extracomment>The version in the window&apos;s corner, short: &quot;v1.0.0&quot;.</extracomment>
        <translation>v%1</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>Sites</name>
    <message>
        <source>Sites</source>
        <translation>Sites</translation>
    </message>
    <message>
        <source>&amp;Kept because you saved a password</source>
        <translation>&amp;Conservés car vous avez enregistré un mot de passe</translation>
    </message>
    <message>
        <source>Kept because you saved a password</source>
        <translation>Conservés car vous avez enregistré un mot de passe</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>Password saved in</source>
        <translation>Mot de passe enregistré dans</translation>
    </message>
    <message>
        <source>&amp;Never Keep ▸</source>
        <translation>&amp;Ne jamais garder ▸</translation>
    </message>
    <message>
        <source>Clean the selected sites although a password is saved for them (Delete)</source>
        <translation>Nettoyer les sites sélectionnés bien qu’un mot de passe soit enregistré pour eux (Suppr)</translation>
    </message>
    <message>
        <source>&amp;Always keep</source>
        <translation>&amp;Toujours garder</translation>
    </message>
    <message>
        <source>Always keep</source>
        <translation>Toujours garder</translation>
    </message>
    <message>
        <source>Site, host or address</source>
        <translation>Site, hôte ou adresse</translation>
    </message>
    <message>
        <source>A&amp;dd</source>
        <translation>A&amp;jouter</translation>
    </message>
    <message>
        <source>Keep this site signed in (Return)</source>
        <translation>Garder ce site connecté (Entrée)</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Retirer</translation>
    </message>
    <message>
        <source>Remove the selected sites from this list (Delete)</source>
        <translation>Retirer les sites sélectionnés de cette liste (Suppr)</translation>
    </message>
    <message>
        <source>N&amp;ever keep</source>
        <translation>Ne jamais &amp;garder</translation>
    </message>
    <message>
        <source>Never keep</source>
        <translation>Ne jamais garder</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Clean this site after every quit (Return)</source>
        <translation>Nettoyer ce site après chaque fermeture (Entrée)</translation>
    </message>
    <message>
        <source>Remo&amp;ve</source>
        <translation>Ret&amp;irer</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Site to always keep</source>
        <translation>Site à toujours garder</translation>
    </message>
    <message>
        <source>Site to never keep</source>
        <translation>Site à ne jamais garder</translation>
    </message>
</context>
<context>
    <name>SitesController</name>
    <message>
        <source>Type a site (example.com), a host (mail.example.com) or an address.</source>
        <translation>Saisissez un site (example.com), un hôte (mail.example.com) ou une adresse.</translation>
    </message>
    <message>
        <source>“%1” is not a web site: type a name such as example.com, or paste an address that starts with http:// or https://.</source>
        <translation>« %1 » n’est pas un site web : saisissez un nom comme example.com, ou collez une adresse qui commence par http:// ou https://.</translation>
    </message>
    <message>
        <source>“%1” leaves no site name once “www.” and the leading dots are taken away, so it would match no site.</source>
        <translation>Il ne reste aucun nom de site de « %1 » une fois « www. » et les points initiaux retirés : il ne correspondrait à aucun site.</translation>
    </message>
    <message>
        <source>the password store</source>
        <translation>le trousseau de mots de passe</translation>
    </message>
    <message>
        <source>%1’s saved logins</source>
        <translation>identifiants enregistrés de %1</translation>
    </message>
    <message>
        <source>The password store could not be read: every site but those under “Never keep” stays signed in, in every browser but Firefox.</source>
        <translation>Le trousseau de mots de passe n’a pas pu être lu : chaque site, sauf ceux de « Ne jamais garder », reste connecté, dans tous les navigateurs sauf Firefox.</translation>
    </message>
    <message>
        <source>%1’s saved logins could not be read: every site but those under “Never keep” stays signed in, in %1.</source>
        <translation>Les identifiants enregistrés de %1 n’ont pas pu être lus : chaque site, sauf ceux de « Ne jamais garder », reste connecté dans %1.</translation>
    </message>
    <message>
        <source>The stored list “%1” is not a list of sites and is not used. It stays as it is until you change the list here.</source>
        <translation>La liste enregistrée « %1 » n’est pas une liste de sites et n’est pas utilisée. Elle reste telle quelle jusqu’à ce que vous modifiiez la liste ici.</translation>
    </message>
    <message>
        <source>” and “</source>
        <translation> » et « </translation>
    </message>
    <message>
        <source>“%1” is stored as “%2”, the site name that Veltrane compares.</source>
        <translation>« %1 » est enregistré sous « %2 », le nom de site que Veltrane compare.</translation>
    </message>
    <message>
        <source>Reading saved passwords…</source>
        <translation>Lecture des mots de passe enregistrés…</translation>
    </message>
    <message>
        <source>“Remove everything” is on: every site is cleaned, whatever these lists say.</source>
        <translation>« Tout supprimer » est activé : chaque site est nettoyé, quoi que disent ces listes.</translation>
    </message>
    <message>
        <source>The saved passwords could not be read.</source>
        <translation>Les mots de passe enregistrés n’ont pas pu être lus.</translation>
    </message>
    <message>
        <source>No saved password was found.</source>
        <translation>Aucun mot de passe enregistré n’a été trouvé.</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>WorkerAppDelegate</name>
    <message>
        <source>%@ Cookies (%@ Tracking Cookies), %@ Databases, %@ Flash, %@ Silverlight, and Cache removed from %@</source>
        <extracomment>The notification after a clean-up. Each &quot;%@&quot; takes the next value in turn: the numbers of cookies, tracking cookies, databases, Flash and Silverlight stores, then the browser&apos;s name.</extracomment>
        <translation>%@ cookies (%@ cookies de suivi), %@ bases de données, %@ Flash, %@ Silverlight et le cache supprimés de %@</translation>
    </message>
    <message>
        <source>Recent clean-ups</source>
        <extracomment>The action of a clean-up&apos;s notification: clicking it opens the window of that name.</extracomment>
        <translation>Nettoyages récents</translation>
    </message>
</context>
<context>
    <name>WorkerCommandLine</name>
    <message>
        <source>Try &quot;VeltraneWorker --help&quot;.</source>
        <extracomment>After a refused command line; the command stays as it is.</extracomment>
        <translation>Essayez « VeltraneWorker --help ».</translation>
    </message>
    <message>
        <source>unknown option &quot;%1&quot;</source>
        <translation>option inconnue « %1 »</translation>
    </message>
    <message>
        <source>unknown browser &quot;%1&quot;; the names are %2</source>
        <extracomment>%1 is what was typed, %2 the list of the browser names the worker takes.</extracomment>
        <translation>navigateur inconnu « %1 » ; les noms sont %2</translation>
    </message>
    <message>
        <source>%1 and %2 need a browser name; the names are %3</source>
        <extracomment>%1 and %2 are the options &quot;--dry-run&quot; and &quot;--json&quot;, %3 the list of the browser names.</extracomment>
        <translation>%1 et %2 nécessitent un nom de navigateur ; les noms sont %3</translation>
    </message>
    <message>
        <source>Usage: VeltraneWorker [--dry-run] [--json] BROWSER
       VeltraneWorker --kept-sites | --installed | --help | --version

Removes what BROWSER left on disk, keeping the sites of its saved passwords.
  --dry-run     change nothing: print what a pass would remove and keep, site by site
  --json        print the pass&apos;s record as one line of JSON on standard output
  --kept-sites  print the sites kept for their saved passwords, with their sources
  --installed   print the names of the browsers installed for this user, one a line
  --help        print this text
  --version     print the version
BROWSER is one of %1.
Exit status: 0 when done, 2 for an unknown option or browser name.
</source>
        <extracomment>The worker&apos;s --help text. Options and BROWSER stay as they are; %1 is the list of browser names.</extracomment>
        <translation>Utilisation : VeltraneWorker [--dry-run] [--json] BROWSER
               VeltraneWorker --kept-sites | --installed | --help | --version

Supprime ce que BROWSER a laissé sur le disque, en gardant les sites de ses mots de passe enregistrés.
  --dry-run     ne rien modifier : afficher ce qu’un nettoyage supprimerait et garderait, site par site
  --json        écrire l’enregistrement du nettoyage sur une ligne de JSON sur la sortie standard
  --kept-sites  afficher les sites gardés pour leurs mots de passe enregistrés, avec leurs sources
  --installed   afficher les noms des navigateurs installés pour cet utilisateur, un par ligne
  --help        afficher ce texte
  --version     afficher la version
BROWSER est l’un de %1.
Code de sortie : 0 une fois terminé, 2 pour une option ou un nom de navigateur inconnus.
</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Veltrane cannot open its window: %1.</source>
        <translation>Veltrane ne peut pas ouvrir sa fenêtre : %1.</translation>
    </message>
    <message>
        <source>VeltraneMenuBar cannot show its status item: %1.</source>
        <translation>VeltraneMenuBar ne peut pas afficher son icône d’état : %1.</translation>
    </message>
</context>
</TS>

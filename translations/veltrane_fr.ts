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
    <name>WorkerAppDelegate</name>
    <message>
        <source>%@ Cookies (%@ Tracking Cookies), %@ Databases, %@ Flash, %@ Silverlight, and Cache removed from %@</source>
        <extracomment>The notification after a clean-up. Each &quot;%@&quot; takes the next value in turn: the numbers of cookies, tracking cookies, databases, Flash and Silverlight stores, then the browser&apos;s name.</extracomment>
        <translation>%@ cookies (%@ cookies de suivi), %@ bases de données, %@ Flash, %@ Silverlight et le cache supprimés de %@</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AboutPanel</name>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>%1 logo</source>
        <translation>Logo von %1</translation>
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
        <translation>&amp;Über Veltrane</translation>
    </message>
    <message>
        <source>Send &amp;Feedback…</source>
        <translation>&amp;Feedback senden…</translation>
    </message>
    <message>
        <source>&amp;Quit Veltrane</source>
        <translation>Veltrane &amp;beenden</translation>
    </message>
</context>
<context>
    <name>MenuBarAppDelegate</name>
    <message>
        <source>Start Veltrane</source>
        <translation>Veltrane starten</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>About Veltrane</source>
        <translation>Über Veltrane</translation>
    </message>
    <message>
        <source>Pause Veltrane</source>
        <translation>Veltrane pausieren</translation>
    </message>
</context>
<context>
    <name>OnOffSwitchControl</name>
    <message>
        <source>On/off switch</source>
        <translation>Ein/Aus-Schalter</translation>
    </message>
</context>
<context>
    <name>OnOffSwitchControlCell</name>
    <message>
        <source>ON</source>
        <extracomment>The switch&apos;s &quot;on&quot; side, shown beside its thumb: at most three capital letters.</extracomment>
        <translation>EIN</translation>
    </message>
    <message>
        <source>OFF</source>
        <extracomment>The switch&apos;s &quot;off&quot; side, shown beside its thumb: at most three capital letters.</extracomment>
        <translation>AUS</translation>
    </message>
</context>
<context>
    <name>Prefs</name>
    <message>
        <source>Veltrane Preferences</source>
        <translation>Veltrane-Einstellungen</translation>
    </message>
    <message>
        <source>Veltrane preferences</source>
        <translation>Veltrane-Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Startup ▾</source>
        <extracomment>A button that opens a small panel below it; keep the arrow.</extracomment>
        <translation>&amp;Start ▾</translation>
    </message>
    <message>
        <source>Status icon and start at login</source>
        <translation>Statussymbol und Start bei der Anmeldung</translation>
    </message>
    <message>
        <source>Startup options</source>
        <translation>Startoptionen</translation>
    </message>
    <message>
        <source>&amp;Clean up when a browser quits</source>
        <extracomment>The label beside the on/off switch.</extracomment>
        <translation>&amp;Aufräumen, wenn ein Browser beendet wird</translation>
    </message>
    <message>
        <source>Cookies, site storage, Flash and Silverlight data and caches. Sites you keep a saved password for stay signed in.</source>
        <translation>Cookies, Website-Speicher, Flash- und Silverlight-Daten sowie Caches. Websites, für die Sie ein Passwort gespeichert haben, bleiben angemeldet.</translation>
    </message>
    <message>
        <source>Clean up when a browser quits</source>
        <extracomment>The on/off switch&apos;s name for screen readers.</extracomment>
        <translation>Aufräumen, wenn ein Browser beendet wird</translation>
    </message>
    <message>
        <source>&amp;Remove everything, signed-in sites too</source>
        <translation>Alles &amp;entfernen, auch angemeldete Websites</translation>
    </message>
    <message>
        <source>&amp;More options ▸</source>
        <extracomment>A button that opens a small panel beside it; keep the arrow.</extracomment>
        <translation>&amp;Weitere Optionen ▸</translation>
    </message>
    <message>
        <source>Notifications and secure deletion</source>
        <translation>Mitteilungen und sicheres Löschen</translation>
    </message>
    <message>
        <source>More options</source>
        <translation>Weitere Optionen</translation>
    </message>
    <message>
        <source>Show a &amp;notification after each clean-up</source>
        <translation>Nach jedem Aufräumen eine &amp;Mitteilung zeigen</translation>
    </message>
    <message>
        <source>&amp;Overwrite files before removing them (slower)</source>
        <translation>Dateien vor dem Entfernen &amp;überschreiben (langsamer)</translation>
    </message>
    <message>
        <source>Show a status &amp;icon in the panel</source>
        <translation>Status&amp;symbol in der Leiste zeigen</translation>
    </message>
    <message>
        <source>Start Veltrane when I &amp;log in</source>
        <translation>Veltrane bei der &amp;Anmeldung starten</translation>
    </message>
</context>
<context>
    <name>PrefsController</name>
    <message>
        <source>Close Window</source>
        <translation>Fenster schließen</translation>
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
        <translation>%@ Cookies (%@ Tracking-Cookies), %@ Datenbanken, %@ Flash, %@ Silverlight und Cache aus %@ entfernt</translation>
    </message>
</context>
</TS>

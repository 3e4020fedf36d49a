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
    <message>
        <source>Veltrane cannot start when you log in: its entry could not be written to the folder “%1”.</source>
        <translation>Veltrane kann nicht bei der Anmeldung starten: Sein Eintrag konnte nicht in den Ordner „%1“ geschrieben werden.</translation>
    </message>
    <message>
        <source>No panel tray was found on this desktop, so the status icon cannot be shown. It appears once the panel has one (on GNOME, with the AppIndicator extension).</source>
        <translation>Auf diesem Desktop wurde kein Statusbereich in der Leiste gefunden, daher kann das Statussymbol nicht angezeigt werden. Es erscheint, sobald die Leiste einen hat (unter GNOME mit der AppIndicator-Erweiterung).</translation>
    </message>
</context>
<context>
    <name>CommandLauncher</name>
    <message>
        <source>Try &quot;veltrane --help&quot;.</source>
        <extracomment>After a refused command line; the command stays as it is.</extracomment>
        <translation>Siehe „veltrane --help“.</translation>
    </message>
    <message>
        <source>unknown option &quot;%1&quot;</source>
        <translation>unbekannte Option „%1“</translation>
    </message>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight, %7 bytes of caches removed; %8 items not removed</source>
        <extracomment>One pass in a line: the browser, its counts, the bytes of its caches, the items it could not remove.</extracomment>
        <translation>%1: %2 Cookies (%3 Tracking), %4 Datenbanken, %5 Flash, %6 Silverlight, %7 Bytes Cache entfernt; %8 Einträge nicht entfernt</translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation>Aufruf:</translation>
    </message>
    <message>
        <source>preview: what a pass would remove now and what it keeps, for BROWSER or every installed browser; nothing is changed.
clean: a pass for BROWSER now, as when it quits.
status: whether cleaning is on, whether the daemon runs, the browsers installed.
history: the recent passes, newest first (with --json, their records oldest first).
--json prints each pass&apos;s record as one line of JSON (see VeltraneWorker(1)).
</source>
        <extracomment>The launcher&apos;s --help text after its synopsis; subcommands, options and BROWSER stay as they are.</extracomment>
        <translation>preview: was eine Bereinigung jetzt entfernen und was sie behalten würde, für BROWSER oder jeden installierten Browser; nichts wird verändert.
clean: jetzt eine Bereinigung für BROWSER, wie beim Beenden.
status: ob die Bereinigung an ist, ob der Hintergrunddienst läuft, die installierten Browser.
history: die letzten Bereinigungen, die neueste zuerst (mit --json ihre Datensätze, der älteste zuerst).
--json gibt den Datensatz jeder Bereinigung als eine Zeile JSON aus (siehe VeltraneWorker(1)).
</translation>
    </message>
    <message>
        <source>a subcommand is needed</source>
        <translation>ein Unterbefehl fehlt</translation>
    </message>
    <message>
        <source>unknown subcommand &quot;%1&quot;</source>
        <translation>unbekannter Unterbefehl „%1“</translation>
    </message>
    <message>
        <source>preview takes one browser at most</source>
        <translation>preview nimmt höchstens einen Browser</translation>
    </message>
    <message>
        <source>clean takes one browser name</source>
        <translation>clean nimmt genau einen Browsernamen</translation>
    </message>
    <message>
        <source>status takes no arguments</source>
        <translation>status nimmt keine Argumente</translation>
    </message>
    <message>
        <source>Cleaning: %1
Daemon: %2
Installed browsers: %3
</source>
        <translation>Bereinigung: %1
Hintergrunddienst: %2
Installierte Browser: %3
</translation>
    </message>
    <message>
        <source>on</source>
        <translation>an</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>running</source>
        <translation>läuft</translation>
    </message>
    <message>
        <source>not running</source>
        <translation>läuft nicht</translation>
    </message>
    <message>
        <source>%1 did not run to its end</source>
        <translation>%1 lief nicht bis zum Ende</translation>
    </message>
    <message>
        <source>history takes no browser</source>
        <translation>history nimmt keinen Browser</translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>Recent clean-ups</source>
        <translation>Letzte Bereinigungen</translation>
    </message>
    <message>
        <source>Browsers</source>
        <translation>Browser</translation>
    </message>
    <message>
        <source>No browser was found on this computer.</source>
        <translation>Auf diesem Computer wurde kein Browser gefunden.</translation>
    </message>
    <message>
        <source>&amp;Clean-ups, newest first</source>
        <translation>&amp;Bereinigungen, neueste zuerst</translation>
    </message>
    <message>
        <source>Clean-ups, newest first</source>
        <translation>Bereinigungen, neueste zuerst</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Browser</source>
        <translation>Browser</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Entfernt</translation>
    </message>
    <message>
        <source>Not removed</source>
        <translation>Nicht entfernt</translation>
    </message>
    <message>
        <source>&amp;Per site</source>
        <translation>&amp;Pro Website</translation>
    </message>
    <message>
        <source>Per site</source>
        <translation>Pro Website</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Cookies</source>
        <translation>Cookies</translation>
    </message>
    <message>
        <source>Tracking cookies</source>
        <translation>Tracking-Cookies</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>Speicher</translation>
    </message>
    <message>
        <source>Databases</source>
        <translation>Datenbanken</translation>
    </message>
    <message>
        <source>Cache</source>
        <translation>Cache</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
</context>
<context>
    <name>HistoryController</name>
    <message>
        <source>What would go now</source>
        <translation>Was jetzt entfernt würde</translation>
    </message>
    <message>
        <source>What would go now from %1</source>
        <translation>Was jetzt aus %1 entfernt würde</translation>
    </message>
    <message>
        <source>Lists what a clean-up of %1 would remove now, without removing anything</source>
        <translation>Zeigt, was eine Bereinigung von %1 jetzt entfernen würde, ohne etwas zu entfernen</translation>
    </message>
    <message>
        <source>Clean now</source>
        <translation>Jetzt bereinigen</translation>
    </message>
    <message>
        <source>Clean %1 now</source>
        <translation>%1 jetzt bereinigen</translation>
    </message>
    <message>
        <source>The history could not be read: %1</source>
        <translation>Der Verlauf konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>No clean-up has been recorded yet.</source>
        <translation>Es wurde noch keine Bereinigung aufgezeichnet.</translation>
    </message>
    <message>
        <source>Per site</source>
        <translation>Pro Website</translation>
    </message>
    <message>
        <source>%1, %2, per site</source>
        <extracomment>The title of a clean-up&apos;s details: the browser&apos;s name and when it was cleaned.</extracomment>
        <translation>%1, %2, pro Website</translation>
    </message>
    <message>
        <source>kept: %1</source>
        <extracomment>A site a clean-up keeps, and why (for example the saved password that keeps it).</extracomment>
        <translation>behalten: %1</translation>
    </message>
    <message>
        <source>No site was recorded for this clean-up.</source>
        <translation>Für diese Bereinigung wurde keine Website aufgezeichnet.</translation>
    </message>
    <message>
        <source>Looking at what would go from %1…</source>
        <translation>Es wird ermittelt, was aus %1 entfernt würde …</translation>
    </message>
    <message>
        <source>Cleaning %1…</source>
        <translation>%1 wird bereinigt …</translation>
    </message>
    <message>
        <source>%1 was cleaned.</source>
        <translation>%1 wurde bereinigt.</translation>
    </message>
    <message>
        <source>%1 could not be cleaned.</source>
        <translation>%1 konnte nicht bereinigt werden.</translation>
    </message>
    <message>
        <source>What would go now from %1: %2</source>
        <translation>Was jetzt aus %1 entfernt würde: %2</translation>
    </message>
    <message>
        <source>The worker refused to look at %1 without cleaning it: %2</source>
        <translation>Der Hilfsprozess hat es abgelehnt, %1 anzusehen, ohne zu bereinigen: %2</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>ohne Angabe eines Grundes</translation>
    </message>
    <message>
        <source>What would go from %1 could not be found out.</source>
        <translation>Es konnte nicht ermittelt werden, was aus %1 entfernt würde.</translation>
    </message>
    <message>
        <source>%1 is running</source>
        <translation>%1 läuft</translation>
    </message>
    <message>
        <source>Quit %1 to clean it; it is cleaned when it quits anyway</source>
        <translation>Beenden Sie %1, um ihn zu bereinigen; beim Beenden wird er ohnehin bereinigt</translation>
    </message>
    <message>
        <source>Removes the data of %1 now, as when it quits</source>
        <translation>Entfernt die Daten von %1 jetzt, wie beim Beenden</translation>
    </message>
    <message>
        <source>Caches: %1 in all, %2 of them by site</source>
        <extracomment>The caches of a clean-up: all of them, and how much of that the list shows by site.</extracomment>
        <translation>Caches: %1 insgesamt, davon %2 nach Website</translation>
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
    <message>
        <source>Veltrane: cleaning is on</source>
        <translation>Veltrane: Bereinigung ist an</translation>
    </message>
    <message>
        <source>Veltrane: cleaning is paused</source>
        <translation>Veltrane: Bereinigung ist pausiert</translation>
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
    <name>PassHistory</name>
    <message>
        <source>%1 cookies (%2 tracking), %3 databases, %4 Flash, %5 Silverlight</source>
        <extracomment>A clean-up&apos;s counts: cookies, of them tracking cookies, databases, Flash and Silverlight stores.</extracomment>
        <translation>%1 Cookies (%2 Tracking), %3 Datenbanken, %4 Flash, %5 Silverlight</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>%1 not removed (%2 left on purpose, %3 failed)</source>
        <extracomment>Items a clean-up did not remove: left on purpose (a running browser, a link), or failed.</extracomment>
        <translation>%1 nicht entfernt (%2 absichtlich belassen, %3 fehlgeschlagen)</translation>
    </message>
    <message>
        <source>The history of clean-ups could not be read: %1</source>
        <translation>Der Verlauf der Bereinigungen konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>No clean-up has been recorded yet.</source>
        <translation>Es wurde noch keine Bereinigung aufgezeichnet.</translation>
    </message>
    <message>
        <source>problems: %1</source>
        <translation>Probleme: %1</translation>
    </message>
</context>
<context>
    <name>PassReport</name>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight removed; %7 items not removed (%8 refused, %9 failed)</source>
        <extracomment>The first line of a pass (or preview) for a terminal: the browser, what went, what stayed and why.</extracomment>
        <translation>%1: %2 Cookies (%3 Tracking), %4 Datenbanken, %5 Flash, %6 Silverlight entfernt; %7 Einträge nicht entfernt (%8 absichtlich belassen, %9 fehlgeschlagen)</translation>
    </message>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight would be removed; %7 items would stay (%8 refused, %9 failed)</source>
        <extracomment>The first line of a preview for a terminal: the browser, what would go, what would stay and why.</extracomment>
        <translation>%1: %2 Cookies (%3 Tracking), %4 Datenbanken, %5 Flash, %6 Silverlight würden entfernt; %7 Einträge blieben (%8 absichtlich belassen, %9 fehlgeschlagen)</translation>
    </message>
    <message>
        <source>caches: %1 bytes</source>
        <extracomment>The bytes of every cache of a pass.</extracomment>
        <translation>Caches: %1 Bytes</translation>
    </message>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 storage, %5 databases, %6 bytes of caches</source>
        <extracomment>What went from one site: its name, then its counts.</extracomment>
        <translation>%1: %2 Cookies (%3 Tracking), %4 Speicher, %5 Datenbanken, %6 Bytes Cache</translation>
    </message>
    <message>
        <source>kept: every site (the saved passwords could not be read)</source>
        <translation>behalten: jede Website (die gespeicherten Passwörter konnten nicht gelesen werden)</translation>
    </message>
    <message>
        <source>kept: %1 (%2)</source>
        <extracomment>A site kept, and why (the reasons as recorded).</extracomment>
        <translation>behalten: %1 (%2)</translation>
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
    <message>
        <source>&amp;Sites…</source>
        <translation>&amp;Websites…</translation>
    </message>
    <message>
        <source>The sites kept signed in, and your own lists</source>
        <translation>Die angemeldet bleibenden Websites und Ihre eigenen Listen</translation>
    </message>
    <message>
        <source>Sites</source>
        <translation>Websites</translation>
    </message>
    <message>
        <source>Startup message</source>
        <translation>Startmeldung</translation>
    </message>
    <message>
        <source>Recent clean-&amp;ups…</source>
        <translation>Letzte Bereinig&amp;ungen …</translation>
    </message>
    <message>
        <source>What was removed and when; what would go now</source>
        <translation>Was wann entfernt wurde; was jetzt entfernt würde</translation>
    </message>
    <message>
        <source>Recent clean-ups</source>
        <translation>Letzte Bereinigungen</translation>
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
    <name>Sites</name>
    <message>
        <source>Sites</source>
        <translation>Websites</translation>
    </message>
    <message>
        <source>&amp;Kept because you saved a password</source>
        <translation>&amp;Behalten, weil Sie ein Passwort gespeichert haben</translation>
    </message>
    <message>
        <source>Kept because you saved a password</source>
        <translation>Behalten, weil Sie ein Passwort gespeichert haben</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Password saved in</source>
        <translation>Passwort gespeichert in</translation>
    </message>
    <message>
        <source>&amp;Never Keep ▸</source>
        <translation>&amp;Nie behalten ▸</translation>
    </message>
    <message>
        <source>Clean the selected sites although a password is saved for them (Delete)</source>
        <translation>Die ausgewählten Websites bereinigen, obwohl ein Passwort für sie gespeichert ist (Entf)</translation>
    </message>
    <message>
        <source>&amp;Always keep</source>
        <translation>&amp;Immer behalten</translation>
    </message>
    <message>
        <source>Always keep</source>
        <translation>Immer behalten</translation>
    </message>
    <message>
        <source>Site, host or address</source>
        <translation>Website, Host oder Adresse</translation>
    </message>
    <message>
        <source>A&amp;dd</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>Keep this site signed in (Return)</source>
        <translation>Diese Website angemeldet lassen (Eingabe)</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Remove the selected sites from this list (Delete)</source>
        <translation>Die ausgewählten Websites aus dieser Liste entfernen (Entf)</translation>
    </message>
    <message>
        <source>N&amp;ever keep</source>
        <translation>Nie beha&amp;lten</translation>
    </message>
    <message>
        <source>Never keep</source>
        <translation>Nie behalten</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Clean this site after every quit (Return)</source>
        <translation>Diese Website nach jedem Beenden bereinigen (Eingabe)</translation>
    </message>
    <message>
        <source>Remo&amp;ve</source>
        <translation>Ent&amp;fernen</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>Site to always keep</source>
        <translation>Website, die immer behalten wird</translation>
    </message>
    <message>
        <source>Site to never keep</source>
        <translation>Website, die nie behalten wird</translation>
    </message>
</context>
<context>
    <name>SitesController</name>
    <message>
        <source>Type a site (example.com), a host (mail.example.com) or an address.</source>
        <translation>Geben Sie eine Website (example.com), einen Host (mail.example.com) oder eine Adresse ein.</translation>
    </message>
    <message>
        <source>“%1” is not a web site: type a name such as example.com, or paste an address that starts with http:// or https://.</source>
        <translation>„%1“ ist keine Website: Geben Sie einen Namen wie example.com ein oder fügen Sie eine Adresse ein, die mit http:// oder https:// beginnt.</translation>
    </message>
    <message>
        <source>“%1” leaves no site name once “www.” and the leading dots are taken away, so it would match no site.</source>
        <translation>Von „%1“ bleibt ohne „www.“ und die führenden Punkte kein Websitename übrig, es würde also zu keiner Website passen.</translation>
    </message>
    <message>
        <source>the password store</source>
        <translation>der Passwortspeicher</translation>
    </message>
    <message>
        <source>%1’s saved logins</source>
        <translation>gespeicherte Zugangsdaten von %1</translation>
    </message>
    <message>
        <source>The password store could not be read: every site but those under “Never keep” stays signed in, in every browser but Firefox.</source>
        <translation>Der Passwortspeicher konnte nicht gelesen werden: Jede Website außer denen unter „Nie behalten“ bleibt angemeldet, in jedem Browser außer Firefox.</translation>
    </message>
    <message>
        <source>%1’s saved logins could not be read: every site but those under “Never keep” stays signed in, in %1.</source>
        <translation>Die gespeicherten Zugangsdaten von %1 konnten nicht gelesen werden: Jede Website außer denen unter „Nie behalten“ bleibt in %1 angemeldet.</translation>
    </message>
    <message>
        <source>The stored list “%1” is not a list of sites and is not used. It stays as it is until you change the list here.</source>
        <translation>Die gespeicherte Liste „%1“ ist keine Liste von Websites und wird nicht verwendet. Sie bleibt unverändert, bis Sie die Liste hier ändern.</translation>
    </message>
    <message>
        <source>” and “</source>
        <translation>“ und „</translation>
    </message>
    <message>
        <source>“%1” is stored as “%2”, the site name that Veltrane compares.</source>
        <translation>„%1“ wird als „%2“ gespeichert, dem Websitenamen, den Veltrane vergleicht.</translation>
    </message>
    <message>
        <source>Reading saved passwords…</source>
        <translation>Gespeicherte Passwörter werden gelesen…</translation>
    </message>
    <message>
        <source>“Remove everything” is on: every site is cleaned, whatever these lists say.</source>
        <translation>„Alles entfernen“ ist an: Jede Website wird bereinigt, was auch immer in diesen Listen steht.</translation>
    </message>
    <message>
        <source>The saved passwords could not be read.</source>
        <translation>Die gespeicherten Passwörter konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>No saved password was found.</source>
        <translation>Es wurde kein gespeichertes Passwort gefunden.</translation>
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
        <translation>%@ Cookies (%@ Tracking-Cookies), %@ Datenbanken, %@ Flash, %@ Silverlight und Cache aus %@ entfernt</translation>
    </message>
    <message>
        <source>Recent clean-ups</source>
        <extracomment>The action of a clean-up&apos;s notification: clicking it opens the window of that name.</extracomment>
        <translation>Letzte Bereinigungen</translation>
    </message>
</context>
<context>
    <name>WorkerCommandLine</name>
    <message>
        <source>Try &quot;VeltraneWorker --help&quot;.</source>
        <extracomment>After a refused command line; the command stays as it is.</extracomment>
        <translation>Siehe „VeltraneWorker --help“.</translation>
    </message>
    <message>
        <source>unknown option &quot;%1&quot;</source>
        <translation>unbekannte Option „%1“</translation>
    </message>
    <message>
        <source>unknown browser &quot;%1&quot;; the names are %2</source>
        <extracomment>%1 is what was typed, %2 the list of the browser names the worker takes.</extracomment>
        <translation>unbekannter Browser „%1“; die Namen sind %2</translation>
    </message>
    <message>
        <source>%1 and %2 need a browser name; the names are %3</source>
        <extracomment>%1 and %2 are the options &quot;--dry-run&quot; and &quot;--json&quot;, %3 the list of the browser names.</extracomment>
        <translation>%1 und %2 brauchen einen Browsernamen; die Namen sind %3</translation>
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
        <translation>Aufruf: VeltraneWorker [--dry-run] [--json] BROWSER
        VeltraneWorker --kept-sites | --installed | --help | --version

Entfernt, was BROWSER auf der Festplatte hinterlassen hat, und behält die Websites seiner gespeicherten Passwörter.
  --dry-run     nichts ändern: ausgeben, was eine Bereinigung entfernen und behalten würde, Website für Website
  --json        den Datensatz der Bereinigung als eine Zeile JSON auf die Standardausgabe schreiben
  --kept-sites  die für ihre gespeicherten Passwörter behaltenen Websites mit ihren Quellen ausgeben
  --installed   die Namen der für diesen Benutzer installierten Browser ausgeben, einen pro Zeile
  --help        diesen Text ausgeben
  --version     die Version ausgeben
BROWSER ist einer von %1.
Rückgabewert: 0 wenn erledigt, 2 bei unbekannter Option oder unbekanntem Browsernamen.
</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Veltrane cannot open its window: %1.</source>
        <translation>Veltrane kann sein Fenster nicht öffnen: %1.</translation>
    </message>
    <message>
        <source>VeltraneMenuBar cannot show its status item: %1.</source>
        <translation>VeltraneMenuBar kann sein Statussymbol nicht zeigen: %1.</translation>
    </message>
</context>
</TS>

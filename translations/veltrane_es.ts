<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>AboutPanel</name>
    <message>
        <source>About %1</source>
        <translation>Acerca de %1</translation>
    </message>
    <message>
        <source>%1 logo</source>
        <translation>Logotipo de %1</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versión %1</translation>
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
        <translation>&amp;Acerca de Veltrane</translation>
    </message>
    <message>
        <source>Send &amp;Feedback…</source>
        <translation>Enviar &amp;comentarios…</translation>
    </message>
    <message>
        <source>&amp;Quit Veltrane</source>
        <translation>&amp;Salir de Veltrane</translation>
    </message>
    <message>
        <source>Veltrane cannot start when you log in: its entry could not be written to the folder “%1”.</source>
        <translation>Veltrane no puede iniciarse al iniciar sesión: no se pudo escribir su entrada en la carpeta «%1».</translation>
    </message>
    <message>
        <source>No panel tray was found on this desktop, so the status icon cannot be shown. It appears once the panel has one (on GNOME, with the AppIndicator extension).</source>
        <translation>No se encontró ninguna bandeja en el panel de este escritorio, así que no se puede mostrar el icono de estado. Aparecerá en cuanto el panel tenga una (en GNOME, con la extensión AppIndicator).</translation>
    </message>
</context>
<context>
    <name>CommandLauncher</name>
    <message>
        <source>Try &quot;veltrane --help&quot;.</source>
        <extracomment>After a refused command line; the command stays as it is.</extracomment>
        <translation>Pruebe «veltrane --help».</translation>
    </message>
    <message>
        <source>unknown option &quot;%1&quot;</source>
        <translation>opción desconocida «%1»</translation>
    </message>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight, %7 bytes of caches removed; %8 items not removed</source>
        <extracomment>One pass in a line: the browser, its counts, the bytes of its caches, the items it could not remove.</extracomment>
        <translation>%1: %2 cookies (%3 de rastreo), %4 bases de datos, %5 Flash, %6 Silverlight, %7 bytes de caché eliminados; %8 elementos no eliminados</translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation>Uso:</translation>
    </message>
    <message>
        <source>preview: what a pass would remove now and what it keeps, for BROWSER or every installed browser; nothing is changed.
clean: a pass for BROWSER now, as when it quits.
status: whether cleaning is on, whether the daemon runs, the browsers installed.
history: the recent passes, newest first (with --json, their records oldest first).
--json prints each pass&apos;s record as one line of JSON (see VeltraneWorker(1)).
</source>
        <extracomment>The launcher&apos;s --help text after its synopsis; subcommands, options and BROWSER stay as they are.</extracomment>
        <translation>preview: lo que una limpieza eliminaría ahora y lo que conservaría, para BROWSER o cada navegador instalado; no se cambia nada.
clean: una limpieza de BROWSER ahora, como cuando se cierra.
status: si la limpieza está activada, si el servicio se ejecuta, los navegadores instalados.
history: las limpiezas recientes, la más reciente primero (con --json, sus registros, el más antiguo primero).
--json imprime el registro de cada limpieza como una línea de JSON (vea VeltraneWorker(1)).
</translation>
    </message>
    <message>
        <source>a subcommand is needed</source>
        <translation>falta un subcomando</translation>
    </message>
    <message>
        <source>unknown subcommand &quot;%1&quot;</source>
        <translation>subcomando desconocido «%1»</translation>
    </message>
    <message>
        <source>preview takes one browser at most</source>
        <translation>preview admite un navegador como máximo</translation>
    </message>
    <message>
        <source>clean takes one browser name</source>
        <translation>clean admite un solo nombre de navegador</translation>
    </message>
    <message>
        <source>status takes no arguments</source>
        <translation>status no admite argumentos</translation>
    </message>
    <message>
        <source>Cleaning: %1
Daemon: %2
Installed browsers: %3
</source>
        <translation>Limpieza: %1
Servicio: %2
Navegadores instalados: %3
</translation>
    </message>
    <message>
        <source>on</source>
        <translation>activada</translation>
    </message>
    <message>
        <source>off</source>
        <translation>desactivada</translation>
    </message>
    <message>
        <source>running</source>
        <translation>en ejecución</translation>
    </message>
    <message>
        <source>not running</source>
        <translation>detenido</translation>
    </message>
    <message>
        <source>%1 did not run to its end</source>
        <translation>%1 no se ejecutó hasta el final</translation>
    </message>
    <message>
        <source>history takes no browser</source>
        <translation>history no admite navegadores</translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>Recent clean-ups</source>
        <translation>Limpiezas recientes</translation>
    </message>
    <message>
        <source>Browsers</source>
        <translation>Navegadores</translation>
    </message>
    <message>
        <source>No browser was found on this computer.</source>
        <translation>No se encontró ningún navegador en este ordenador.</translation>
    </message>
    <message>
        <source>&amp;Clean-ups, newest first</source>
        <translation>&amp;Limpiezas, las más recientes primero</translation>
    </message>
    <message>
        <source>Clean-ups, newest first</source>
        <translation>Limpiezas, las más recientes primero</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Hora</translation>
    </message>
    <message>
        <source>Browser</source>
        <translation>Navegador</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Eliminado</translation>
    </message>
    <message>
        <source>Not removed</source>
        <translation>No eliminado</translation>
    </message>
    <message>
        <source>&amp;Per site</source>
        <translation>&amp;Por sitio</translation>
    </message>
    <message>
        <source>Per site</source>
        <translation>Por sitio</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Sitio</translation>
    </message>
    <message>
        <source>Cookies</source>
        <translation>Cookies</translation>
    </message>
    <message>
        <source>Tracking cookies</source>
        <translation>Cookies de rastreo</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>Almacenamiento</translation>
    </message>
    <message>
        <source>Databases</source>
        <translation>Bases de datos</translation>
    </message>
    <message>
        <source>Cache</source>
        <translation>Caché</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Mensaje</translation>
    </message>
</context>
<context>
    <name>HistoryController</name>
    <message>
        <source>What would go now</source>
        <translation>Qué se eliminaría ahora</translation>
    </message>
    <message>
        <source>What would go now from %1</source>
        <translation>Qué se eliminaría ahora de %1</translation>
    </message>
    <message>
        <source>Lists what a clean-up of %1 would remove now, without removing anything</source>
        <translation>Muestra qué eliminaría ahora una limpieza de %1, sin eliminar nada</translation>
    </message>
    <message>
        <source>Clean now</source>
        <translation>Limpiar ahora</translation>
    </message>
    <message>
        <source>Clean %1 now</source>
        <translation>Limpiar %1 ahora</translation>
    </message>
    <message>
        <source>The history could not be read: %1</source>
        <translation>No se pudo leer el historial: %1</translation>
    </message>
    <message>
        <source>No clean-up has been recorded yet.</source>
        <translation>Todavía no se ha registrado ninguna limpieza.</translation>
    </message>
    <message>
        <source>Per site</source>
        <translation>Por sitio</translation>
    </message>
    <message>
        <source>%1, %2, per site</source>
        <extracomment>The title of a clean-up&apos;s details: the browser&apos;s name and when it was cleaned.</extracomment>
        <translation>%1, %2, por sitio</translation>
    </message>
    <message>
        <source>kept: %1</source>
        <extracomment>A site a clean-up keeps, and why (for example the saved password that keeps it).</extracomment>
        <translation>conservado: %1</translation>
    </message>
    <message>
        <source>No site was recorded for this clean-up.</source>
        <translation>No se registró ningún sitio para esta limpieza.</translation>
    </message>
    <message>
        <source>Looking at what would go from %1…</source>
        <translation>Buscando qué se eliminaría de %1…</translation>
    </message>
    <message>
        <source>Cleaning %1…</source>
        <translation>Limpiando %1…</translation>
    </message>
    <message>
        <source>%1 was cleaned.</source>
        <translation>%1 se ha limpiado.</translation>
    </message>
    <message>
        <source>%1 could not be cleaned.</source>
        <translation>No se pudo limpiar %1.</translation>
    </message>
    <message>
        <source>What would go now from %1: %2</source>
        <translation>Qué se eliminaría ahora de %1: %2</translation>
    </message>
    <message>
        <source>The worker refused to look at %1 without cleaning it: %2</source>
        <translation>El proceso auxiliar se negó a examinar %1 sin limpiarlo: %2</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>sin motivo indicado</translation>
    </message>
    <message>
        <source>What would go from %1 could not be found out.</source>
        <translation>No se pudo averiguar qué se eliminaría de %1.</translation>
    </message>
    <message>
        <source>%1 is running</source>
        <translation>%1 está abierto</translation>
    </message>
    <message>
        <source>Quit %1 to clean it; it is cleaned when it quits anyway</source>
        <translation>Cierre %1 para limpiarlo; de todos modos se limpia al cerrarse</translation>
    </message>
    <message>
        <source>Removes the data of %1 now, as when it quits</source>
        <translation>Elimina ahora los datos de %1, como al cerrarse</translation>
    </message>
    <message>
        <source>Caches: %1 in all, %2 of them by site</source>
        <extracomment>The caches of a clean-up: all of them, and how much of that the list shows by site.</extracomment>
        <translation>Cachés: %1 en total, %2 de ellas por sitio</translation>
    </message>
</context>
<context>
    <name>MenuBarAppDelegate</name>
    <message>
        <source>Start Veltrane</source>
        <translation>Iniciar Veltrane</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Preferencias…</translation>
    </message>
    <message>
        <source>About Veltrane</source>
        <translation>Acerca de Veltrane</translation>
    </message>
    <message>
        <source>Pause Veltrane</source>
        <translation>Pausar Veltrane</translation>
    </message>
    <message>
        <source>Veltrane: cleaning is on</source>
        <translation>Veltrane: limpieza activada</translation>
    </message>
    <message>
        <source>Veltrane: cleaning is paused</source>
        <translation>Veltrane: limpieza en pausa</translation>
    </message>
</context>
<context>
    <name>OnOffSwitchControl</name>
    <message>
        <source>On/off switch</source>
        <translation>Interruptor de encendido</translation>
    </message>
</context>
<context>
    <name>OnOffSwitchControlCell</name>
    <message>
        <source>ON</source>
        <extracomment>The switch&apos;s &quot;on&quot; side, shown beside its thumb: at most three capital letters.</extracomment>
        <translation>SÍ</translation>
    </message>
    <message>
        <source>OFF</source>
        <extracomment>The switch&apos;s &quot;off&quot; side, shown beside its thumb: at most three capital letters.</extracomment>
        <translation>NO</translation>
    </message>
</context>
<context>
    <name>PassHistory</name>
    <message>
        <source>%1 cookies (%2 tracking), %3 databases, %4 Flash, %5 Silverlight</source>
        <extracomment>A clean-up&apos;s counts: cookies, of them tracking cookies, databases, Flash and Silverlight stores.</extracomment>
        <translation>%1 cookies (%2 de rastreo), %3 bases de datos, %4 Flash, %5 Silverlight</translation>
    </message>
    <message>
        <source>none</source>
        <translation>ninguno</translation>
    </message>
    <message>
        <source>%1 not removed (%2 left on purpose, %3 failed)</source>
        <extracomment>Items a clean-up did not remove: left on purpose (a running browser, a link), or failed.</extracomment>
        <translation>%1 no eliminados (%2 dejados a propósito, %3 fallidos)</translation>
    </message>
    <message>
        <source>The history of clean-ups could not be read: %1</source>
        <translation>No se pudo leer el historial de limpiezas: %1</translation>
    </message>
    <message>
        <source>No clean-up has been recorded yet.</source>
        <translation>Todavía no se ha registrado ninguna limpieza.</translation>
    </message>
    <message>
        <source>problems: %1</source>
        <translation>problemas: %1</translation>
    </message>
</context>
<context>
    <name>PassReport</name>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight removed; %7 items not removed (%8 refused, %9 failed)</source>
        <extracomment>The first line of a pass (or preview) for a terminal: the browser, what went, what stayed and why.</extracomment>
        <translation>%1: %2 cookies (%3 de rastreo), %4 bases de datos, %5 Flash, %6 Silverlight eliminados; %7 elementos no eliminados (%8 dejados a propósito, %9 fallidos)</translation>
    </message>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight would be removed; %7 items would stay (%8 refused, %9 failed)</source>
        <extracomment>The first line of a preview for a terminal: the browser, what would go, what would stay and why.</extracomment>
        <translation>%1: %2 cookies (%3 de rastreo), %4 bases de datos, %5 Flash, %6 Silverlight se eliminarían; %7 elementos se quedarían (%8 dejados a propósito, %9 fallidos)</translation>
    </message>
    <message>
        <source>caches: %1 bytes</source>
        <extracomment>The bytes of every cache of a pass.</extracomment>
        <translation>cachés: %1 bytes</translation>
    </message>
    <message>
        <source>%1: %2 cookies (%3 tracking), %4 storage, %5 databases, %6 bytes of caches</source>
        <extracomment>What went from one site: its name, then its counts.</extracomment>
        <translation>%1: %2 cookies (%3 de rastreo), %4 almacenamiento, %5 bases de datos, %6 bytes de caché</translation>
    </message>
    <message>
        <source>kept: every site (the saved passwords could not be read)</source>
        <translation>conservado: cada sitio (no se pudieron leer las contraseñas guardadas)</translation>
    </message>
    <message>
        <source>kept: %1 (%2)</source>
        <extracomment>A site kept, and why (the reasons as recorded).</extracomment>
        <translation>conservado: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>Prefs</name>
    <message>
        <source>Veltrane Preferences</source>
        <translation>Preferencias de Veltrane</translation>
    </message>
    <message>
        <source>Veltrane preferences</source>
        <translation>Preferencias de Veltrane</translation>
    </message>
    <message>
        <source>&amp;Startup ▾</source>
        <extracomment>A button that opens a small panel below it; keep the arrow.</extracomment>
        <translation>&amp;Inicio ▾</translation>
    </message>
    <message>
        <source>Status icon and start at login</source>
        <translation>Icono de estado e inicio al iniciar sesión</translation>
    </message>
    <message>
        <source>Startup options</source>
        <translation>Opciones de inicio</translation>
    </message>
    <message>
        <source>&amp;Clean up when a browser quits</source>
        <extracomment>The label beside the on/off switch.</extracomment>
        <translation>&amp;Limpiar al cerrar un navegador</translation>
    </message>
    <message>
        <source>Cookies, site storage, Flash and Silverlight data and caches. Sites you keep a saved password for stay signed in.</source>
        <translation>Cookies, almacenamiento de sitios, datos de Flash y Silverlight y cachés. Los sitios cuya contraseña tiene guardada siguen con la sesión iniciada.</translation>
    </message>
    <message>
        <source>Clean up when a browser quits</source>
        <extracomment>The on/off switch&apos;s name for screen readers.</extracomment>
        <translation>Limpiar al cerrar un navegador</translation>
    </message>
    <message>
        <source>&amp;Remove everything, signed-in sites too</source>
        <translation>&amp;Eliminar todo, también los sitios con sesión</translation>
    </message>
    <message>
        <source>&amp;More options ▸</source>
        <extracomment>A button that opens a small panel beside it; keep the arrow.</extracomment>
        <translation>&amp;Más opciones ▸</translation>
    </message>
    <message>
        <source>Notifications and secure deletion</source>
        <translation>Notificaciones y borrado seguro</translation>
    </message>
    <message>
        <source>More options</source>
        <translation>Más opciones</translation>
    </message>
    <message>
        <source>Show a &amp;notification after each clean-up</source>
        <translation>Mostrar una &amp;notificación tras cada limpieza</translation>
    </message>
    <message>
        <source>&amp;Overwrite files before removing them (slower)</source>
        <translation>&amp;Sobrescribir los archivos antes de eliminarlos (más lento)</translation>
    </message>
    <message>
        <source>Show a status &amp;icon in the panel</source>
        <translation>Mostrar un icono de &amp;estado en el panel</translation>
    </message>
    <message>
        <source>Start Veltrane when I &amp;log in</source>
        <translation>Iniciar Veltrane al iniciar &amp;sesión</translation>
    </message>
    <message>
        <source>&amp;Sites…</source>
        <translation>&amp;Sitios…</translation>
    </message>
    <message>
        <source>The sites kept signed in, and your own lists</source>
        <translation>Los sitios que siguen con la sesión iniciada y sus propias listas</translation>
    </message>
    <message>
        <source>Sites</source>
        <translation>Sitios</translation>
    </message>
    <message>
        <source>Startup message</source>
        <translation>Mensaje de inicio</translation>
    </message>
    <message>
        <source>Recent clean-&amp;ups…</source>
        <translation>Limpie&amp;zas recientes…</translation>
    </message>
    <message>
        <source>What was removed and when; what would go now</source>
        <translation>Qué se eliminó y cuándo; qué se eliminaría ahora</translation>
    </message>
    <message>
        <source>Recent clean-ups</source>
        <translation>Limpiezas recientes</translation>
    </message>
</context>
<context>
    <name>PrefsController</name>
    <message>
        <source>Close Window</source>
        <translation>Cerrar ventana</translation>
    </message>
    <message>
        <source>v%1</source>
        <extracomment>The version in the window&apos;s corner, short: &quot;v1.0.0&quot;.</extracomment>
        <translation>v%1</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versión %1</translation>
    </message>
</context>
<context>
    <name>Sites</name>
    <message>
        <source>Sites</source>
        <translation>Sitios</translation>
    </message>
    <message>
        <source>&amp;Kept because you saved a password</source>
        <translation>&amp;Conservados porque guardó una contraseña</translation>
    </message>
    <message>
        <source>Kept because you saved a password</source>
        <translation>Conservados porque guardó una contraseña</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Sitio</translation>
    </message>
    <message>
        <source>Password saved in</source>
        <translation>Contraseña guardada en</translation>
    </message>
    <message>
        <source>&amp;Never Keep ▸</source>
        <translation>&amp;Nunca conservar ▸</translation>
    </message>
    <message>
        <source>Clean the selected sites although a password is saved for them (Delete)</source>
        <translation>Limpiar los sitios seleccionados aunque tengan una contraseña guardada (Supr)</translation>
    </message>
    <message>
        <source>&amp;Always keep</source>
        <translation>Conservar &amp;siempre</translation>
    </message>
    <message>
        <source>Always keep</source>
        <translation>Conservar siempre</translation>
    </message>
    <message>
        <source>Site, host or address</source>
        <translation>Sitio, host o dirección</translation>
    </message>
    <message>
        <source>A&amp;dd</source>
        <translation>A&amp;ñadir</translation>
    </message>
    <message>
        <source>Keep this site signed in (Return)</source>
        <translation>Mantener la sesión de este sitio (Intro)</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Quitar</translation>
    </message>
    <message>
        <source>Remove the selected sites from this list (Delete)</source>
        <translation>Quitar los sitios seleccionados de esta lista (Supr)</translation>
    </message>
    <message>
        <source>N&amp;ever keep</source>
        <translation>N&amp;unca conservar</translation>
    </message>
    <message>
        <source>Never keep</source>
        <translation>Nunca conservar</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Añadir</translation>
    </message>
    <message>
        <source>Clean this site after every quit (Return)</source>
        <translation>Limpiar este sitio tras cada cierre (Intro)</translation>
    </message>
    <message>
        <source>Remo&amp;ve</source>
        <translation>Qui&amp;tar</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>Site to always keep</source>
        <translation>Sitio que conservar siempre</translation>
    </message>
    <message>
        <source>Site to never keep</source>
        <translation>Sitio que no conservar nunca</translation>
    </message>
</context>
<context>
    <name>SitesController</name>
    <message>
        <source>Type a site (example.com), a host (mail.example.com) or an address.</source>
        <translation>Escriba un sitio (example.com), un host (mail.example.com) o una dirección.</translation>
    </message>
    <message>
        <source>“%1” is not a web site: type a name such as example.com, or paste an address that starts with http:// or https://.</source>
        <translation>«%1» no es un sitio web: escriba un nombre como example.com o pegue una dirección que empiece por http:// o https://.</translation>
    </message>
    <message>
        <source>“%1” leaves no site name once “www.” and the leading dots are taken away, so it would match no site.</source>
        <translation>A «%1» no le queda ningún nombre de sitio sin «www.» y los puntos iniciales, así que no coincidiría con ningún sitio.</translation>
    </message>
    <message>
        <source>the password store</source>
        <translation>el almacén de contraseñas</translation>
    </message>
    <message>
        <source>%1’s saved logins</source>
        <translation>inicios de sesión guardados de %1</translation>
    </message>
    <message>
        <source>The password store could not be read: every site but those under “Never keep” stays signed in, in every browser but Firefox.</source>
        <translation>No se pudo leer el almacén de contraseñas: todos los sitios salvo los de «Nunca conservar» siguen con la sesión iniciada, en todos los navegadores salvo Firefox.</translation>
    </message>
    <message>
        <source>%1’s saved logins could not be read: every site but those under “Never keep” stays signed in, in %1.</source>
        <translation>No se pudieron leer los inicios de sesión guardados de %1: todos los sitios salvo los de «Nunca conservar» siguen con la sesión iniciada en %1.</translation>
    </message>
    <message>
        <source>The stored list “%1” is not a list of sites and is not used. It stays as it is until you change the list here.</source>
        <translation>La lista guardada «%1» no es una lista de sitios y no se usa. Se queda como está hasta que cambie la lista aquí.</translation>
    </message>
    <message>
        <source>” and “</source>
        <translation>» y «</translation>
    </message>
    <message>
        <source>“%1” is stored as “%2”, the site name that Veltrane compares.</source>
        <translation>«%1» se guarda como «%2», el nombre de sitio que compara Veltrane.</translation>
    </message>
    <message>
        <source>Reading saved passwords…</source>
        <translation>Leyendo las contraseñas guardadas…</translation>
    </message>
    <message>
        <source>“Remove everything” is on: every site is cleaned, whatever these lists say.</source>
        <translation>«Eliminar todo» está activado: se limpian todos los sitios, digan lo que digan estas listas.</translation>
    </message>
    <message>
        <source>The saved passwords could not be read.</source>
        <translation>No se pudieron leer las contraseñas guardadas.</translation>
    </message>
    <message>
        <source>No saved password was found.</source>
        <translation>No se encontró ninguna contraseña guardada.</translation>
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
        <translation>%@ cookies (%@ cookies de rastreo), %@ bases de datos, %@ Flash, %@ Silverlight y la caché eliminados de %@</translation>
    </message>
    <message>
        <source>Recent clean-ups</source>
        <extracomment>The action of a clean-up&apos;s notification: clicking it opens the window of that name.</extracomment>
        <translation>Limpiezas recientes</translation>
    </message>
</context>
<context>
    <name>WorkerCommandLine</name>
    <message>
        <source>Try &quot;VeltraneWorker --help&quot;.</source>
        <extracomment>After a refused command line; the command stays as it is.</extracomment>
        <translation>Pruebe «VeltraneWorker --help».</translation>
    </message>
    <message>
        <source>unknown option &quot;%1&quot;</source>
        <translation>opción desconocida «%1»</translation>
    </message>
    <message>
        <source>unknown browser &quot;%1&quot;; the names are %2</source>
        <extracomment>%1 is what was typed, %2 the list of the browser names the worker takes.</extracomment>
        <translation>navegador desconocido «%1»; los nombres son %2</translation>
    </message>
    <message>
        <source>%1 and %2 need a browser name; the names are %3</source>
        <extracomment>%1 and %2 are the options &quot;--dry-run&quot; and &quot;--json&quot;, %3 the list of the browser names.</extracomment>
        <translation>%1 y %2 necesitan un nombre de navegador; los nombres son %3</translation>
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
        <translation>Uso: VeltraneWorker [--dry-run] [--json] BROWSER
     VeltraneWorker --kept-sites | --installed | --help | --version

Elimina lo que BROWSER dejó en el disco, conservando los sitios de sus contraseñas guardadas.
  --dry-run     no cambiar nada: imprimir lo que una limpieza eliminaría y conservaría, sitio por sitio
  --json        imprimir el registro de la limpieza como una línea de JSON en la salida estándar
  --kept-sites  imprimir los sitios conservados por sus contraseñas guardadas, con sus fuentes
  --installed   imprimir los nombres de los navegadores instalados para este usuario, uno por línea
  --help        imprimir este texto
  --version     imprimir la versión
BROWSER es uno de %1.
Estado de salida: 0 al terminar, 2 ante una opción o un nombre de navegador desconocidos.
</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Veltrane cannot open its window: %1.</source>
        <translation>Veltrane no puede abrir su ventana: %1.</translation>
    </message>
    <message>
        <source>VeltraneMenuBar cannot show its status item: %1.</source>
        <translation>VeltraneMenuBar no puede mostrar su icono de estado: %1.</translation>
    </message>
</context>
</TS>

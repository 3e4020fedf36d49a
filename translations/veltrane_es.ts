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
    <name>WorkerAppDelegate</name>
    <message>
        <source>%@ Cookies (%@ Tracking Cookies), %@ Databases, %@ Flash, %@ Silverlight, and Cache removed from %@</source>
        <extracomment>The notification after a clean-up. Each &quot;%@&quot; takes the next value in turn: the numbers of cookies, tracking cookies, databases, Flash and Silverlight stores, then the browser&apos;s name.</extracomment>
        <translation>%@ cookies (%@ cookies de rastreo), %@ bases de datos, %@ Flash, %@ Silverlight y la caché eliminados de %@</translation>
    </message>
</context>
</TS>

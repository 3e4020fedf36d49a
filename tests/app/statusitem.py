# The agent's status item as a panel reaches it over the session bus (StatusNotifierItem, dbusmenu),
# for the Python tests that work it as a panel does.
from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(service, path, interface, method, arguments=None):
    try:
        return bus.call_sync(service, path, interface, method, arguments, None, Gio.DBusCallFlags.NONE, 5000,
                             None).unpack()
    except GLib.Error as error:
        print("D-Bus: %s.%s: %s" % (interface, method, error.message), flush=True)
        return None


def status_item():
    """The agent's status item as the panel sees it: its bus name, object path and menu path."""
    items = call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties",
                 "Get", GLib.Variant("(ss)", ("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")))
    if not items or not items[0]:
        return None
    service, _, path = items[0][0].partition("/")
    path = "/" + path if path else "/StatusNotifierItem"
    menu = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")))
    return (service, path, menu[0]) if menu else None

#pragma once

#include "worker/BrowserLocations.h"

#include <QStringList>

#include <optional>

// The sites of the web-form passwords that browsers keep in their own profiles. Only the plain
// address columns are read; nothing encrypted is. Each reader gives nullopt when its store exists
// but cannot be read (corrupt, another format), so that the pass keeps every site. Databases are read
// through a private copy: the browser's file, its journal and its log stay as they are.
namespace BrowserLogins {

// Every saved-login store of the profile's family found in the profile folder.
[[nodiscard]] std::optional<QStringList> sitesOfProfile(const BrowserProfile& profile);

// Chrome family "Login Data": rows of `logins` saved from a web form (scheme 0) that are not
// "never save" entries; the site of the host of origin_url, or of signon_realm.
[[nodiscard]] std::optional<QStringList> chromeLoginData(const QString& path);
// Firefox "logins.json": `hostname` of every login without an HTTP realm.
[[nodiscard]] std::optional<QStringList> firefoxLoginsJson(const QString& path);
// Firefox "logins.db": the origins of its local logins that are not deleted and of its mirror that
// no local change overrides, without an HTTP realm.
[[nodiscard]] std::optional<QStringList> firefoxLoginsDb(const QString& path);
// Firefox "signons.sqlite": every `hostname` of moz_logins, reduced as stored.
[[nodiscard]] std::optional<QStringList> firefoxSignons(const QString& path);

// The passwords a browser saves in the password store under its own schema (GNOME Web): the site of
// each item's "uri" attribute, an address; an item without one adds nothing. Nothing saved is an
// empty list; a store that cannot be read (no session, locked, no answer) gives nullopt.
[[nodiscard]] std::optional<QStringList> passwordStoreSites(const QString& schema);

} // namespace BrowserLogins

#pragma once

#include <QByteArray>

// The sites a pass would keep because a password is saved for them, where each was found, for the
// main application's window: read the same way as a pass reads them, and changing nothing.
namespace KeptSites {

// One line "<site>\t<source>" per site and source, sorted; the source is "passwordStore" or the name
// of the browser whose own saved logins hold it. A store that exists but cannot be read gives the
// line "\t<source>": passes then keep every site of that browser.
[[nodiscard]] QByteArray report();

} // namespace KeptSites

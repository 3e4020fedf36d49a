#pragma once

#include <QString>

#include <vector>

// The browsers installed here as plain programs rather than bundles, known by their executable
// (under the system root, like every absolute path outside the home): the distributions' and the
// browsers' own packages, Snap (any revision) and the launchers that Snap and Flatpak export. The
// workspace knows no browser of its own: a program that watches browsers hands it their programs
// once, before it asks about them.
struct BrowserProgram
{
    enum class Kind
    {
        Program,  // the browser's own program: its processes are the browser
        Launcher, // a program that only starts the browser: shows where it is installed
        Flatpak,  // the launcher Flatpak exports, named by the application's identifier; it also
                  // stands for the browser's programs, which run in the application's sandbox
    };

    // "/" paths lie under the system root, "~/" ones in the home folder. A "*" stands for one path
    // component of any name (a Snap revision).
    QString path;
    QString name;
    QString bundleIdentifier;
    Kind kind = Kind::Program;
};

namespace BrowserPrograms {

// Replaces the programs the workspace recognises.
void setKnown(std::vector<BrowserProgram> programs);

[[nodiscard]] const std::vector<BrowserProgram>& known();

} // namespace BrowserPrograms

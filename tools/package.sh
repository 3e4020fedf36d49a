#!/usr/bin/env bash
# Builds the Debian package of the suite, optimised and hardened with Debian's build flags, into
# build-package/:   bash tools/package.sh     ->   build-package/veltrane_<version>_amd64.deb
# Needs what `bash tools/suite.sh run` installs, and dpkg-dev (part of build-essential).
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's flags without debugging information: the package ships stripped programs.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CXXFLAGS_MAINT_STRIP=-g
eval "$(dpkg-buildflags --export=sh)"
# CMake reads no CPPFLAGS: the fortify and date-time checks go with the compiler flags.
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=None -DVELTRANE_BUILD_TESTS=OFF \
    -DVELTRANE_BUILD_BENCHMARKS=OFF -DVELTRANE_BUILD_SCREENSHOTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-package -j "$(nproc)"
rm -f build-package/veltrane_*.deb
(cd build-package && cpack -G DEB)
ls build-package/veltrane_*_amd64.deb

#!/usr/bin/env bash
# Builds both packages into dist/:
#   dist/Vorsel-Quibex-Setup-v<version>.exe   the Windows setup program (MinGW cross build, NSIS)
#   dist/vorsel-quibex_<version>_amd64.deb    the Debian package (CPack)
# Installs what it needs first. Release builds in build-package/ and build-package-win/, without
# tests. To sign the Windows programs, name a PEM certificate and its key:
#   QUIBEX_SIGN_CERT=cert.pem QUIBEX_SIGN_KEY=key.pem scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --windows
mkdir -p dist

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBEX_BUILD_TESTS=OFF \
    -DQUIBEX_BUILD_DEVSERVER=OFF >/dev/null
cmake --build build-package -j2
(cd build-package && cpack -G DEB -B "$PWD/../dist" >/dev/null)
rm -rf dist/_CPack_Packages

cmake -S . -B build-package-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DQUIBEX_BUILD_TESTS=OFF \
    -DQUIBEX_SIGN_CERT="${QUIBEX_SIGN_CERT:-}" -DQUIBEX_SIGN_KEY="${QUIBEX_SIGN_KEY:-}" >/dev/null
cmake --build build-package-win -j2 --target setup
cp build-package-win/dist/Vorsel-Quibex-Setup-v*.exe dist/
ls -l dist

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Quick when all are present.
# Usage: scripts/setup.sh [--windows]   (--windows adds the MinGW cross compiler and Wine)
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
    libsecret-1-dev libcpp-httplib-dev libgtest-dev libgmock-dev
    dbus gnome-keyring curl clang libclang-rt-14-dev clang-format lld
    qt6-base-dev libxcb1-dev qt6-webengine-dev qt6-webchannel-dev libglib2.0-dev libstb-dev librsvg2-bin
    xvfb xauth trayer dunst xdotool imagemagick x11-utils dbus-x11
    haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils libglib2.0-bin
    weston qt6-wayland
    lintian dpkg-dev file openssl desktop-file-utils systemd procps
)
if [[ "${1:-}" == "--windows" ]]; then
    packages+=(g++-mingw-w64-x86-64-posix wine wine64 nsis osslsigncode)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

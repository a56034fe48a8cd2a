#!/usr/bin/env bash
# Renders the tray pictures from their SVG sources in src/ and writes them beside this script:
# icon_idle.png, icon_uploading.png, icon_install.png (needs attention, the error picture),
# icon_waiting.png (waiting for the service) and icon_signed_out.png at 64 px, each also as a
# monochrome icon_<state>_symbolic.png for panels that draw their icons in one colour, and
# icon_idle.ico with 16, 32, 48 and 64 px entries, each size rendered from the SVG on its own.
# The states differ by shape as well as by colour: look at them at 16 px after a change.
# Needs rsvg-convert (Debian librsvg2-bin) and the project's quibex-make-ico tool:
#   resources/icons/render.sh [path/to/quibex-make-ico]   (default: build/bin/quibex-make-ico)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
make_ico=${1:-$here/../../build/bin/quibex-make-ico}
command -v rsvg-convert >/dev/null || { echo "render.sh: rsvg-convert missing (librsvg2-bin)" >&2; exit 1; }
[[ -x "$make_ico" ]] || { echo "render.sh: $make_ico missing: build the project first" >&2; exit 1; }

for name in icon_idle icon_uploading icon_install icon_waiting icon_signed_out; do
    for variant in "" _symbolic; do
        rsvg-convert -w 64 -h 64 "$here/src/$name$variant.svg" -o "$here/$name$variant.png"
    done
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sizes=()
for side in 16 32 48 64; do
    rsvg-convert -w "$side" -h "$side" "$here/src/icon_idle.svg" -o "$tmp/$side.png"
    sizes+=("$tmp/$side.png")
done
"$make_ico" "$here/icon_idle.ico" "${sizes[@]}"
echo "render.sh: pictures written to $here"

#!/usr/bin/env bash
# Renders every window, dialog, popover, switch state and tray image of the suite to PNG files,
# in a light, a dark and (on X11) a high-contrast theme at 1x and 2x scale, in English and each
# translated language, on X11 and on Wayland, so that anyone can look without a desktop:
#   bash tools/screenshots.sh [folder]        (default: screenshots/)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshots}")"

cmake -S . -B build-shots -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_BUILD_TESTS=OFF \
    -DVELTRANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-shots -j "$(nproc)"

# Each picture set is drawn on X11 (a real X server, xvfb-run) and on Wayland (Weston inside one),
# where they can be started; on Qt's offscreen platform when neither can.
displays=()
if command -v xvfb-run >/dev/null && command -v Xvfb >/dev/null; then
    displays+=(x11)
fi
# Qt's wayland platform comes with qt6-wayland.
if [ "${#displays[@]}" -gt 0 ] && command -v weston >/dev/null && compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null; then
    displays+=(wayland)
fi
if [ "${#displays[@]}" -eq 0 ]; then
    echo "No X server (xvfb-run) or Wayland compositor (weston): rendering on the offscreen platform" >&2
    displays=(offscreen)
fi
# A private session bus, so that nothing of the user's desktop is touched.
bus=()
if command -v dbus-run-session >/dev/null; then
    bus=(dbus-run-session --)
fi
# English as written, then each language of translations/.
languages=(C)
for catalogue in translations/veltrane_*.ts; do
    language="${catalogue#translations/veltrane_}"
    languages+=("${language%.ts}")
done

status=0
for display in "${displays[@]}"; do
    case "$display" in
    x11) run=(env QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" "${bus[@]}") ;;
    wayland) run=(xvfb-run -a -s "-screen 0 1600x1200x24" "${bus[@]}" tests/support/wayland-session.sh) ;;
    *) run=(env QT_QPA_PLATFORM=offscreen "${bus[@]}") ;;
    esac
    for language in "${languages[@]}"; do
        locale=C
        [ "$language" = C ] || locale="${language}_$(echo "$language" | tr '[:lower:]' '[:upper:]').UTF-8"
        for program in build-shots/shots/veltrane-shots-*; do
            [ -x "$program" ] || continue
            # The high-contrast theme on X11 only: the colours do not depend on the display.
            themes=(light dark)
            [ "$display" = wayland ] || themes+=(contrast)
            for theme in "${themes[@]}"; do
                for scale in 1 2; do
                    # The pictures as before in English on X11; the others in folders of their own.
                    folder="$out/$theme-${scale}x"
                    [ "$display" = x11 ] || folder="$out/$display/$theme-${scale}x"
                    [ "$language" = C ] || folder="$folder/$language"
                    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$locale" VELTRANE_SHOTS_THEME=$theme \
                        QT_SCALE_FACTOR=$scale VELTRANE_BUNDLE="$PWD/build-shots/Veltrane.app" \
                        "${run[@]}" "$program" "$folder" || status=1
                done
            done
        done
    done
done
echo "Pictures in $out"
exit $status

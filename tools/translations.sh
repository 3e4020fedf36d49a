#!/usr/bin/env bash
# The Qt Linguist catalogues in translations/ against the messages in the programs' sources.
#   bash tools/translations.sh update   brings every catalogue up to date (new messages unfinished)
#   bash tools/translations.sh check    fails when a catalogue lacks a finished translation of a message
set -euo pipefail

mode="${1:-}"
case "$mode" in
update | check) ;;
*)
    echo "usage: $0 update|check" >&2
    exit 2
    ;;
esac

cd "$(dirname "$0")/.."
lupdate="${LUPDATE:-/usr/lib/qt6/bin/lupdate}"
sources=(app command common loginhelper menubar platform worker)
catalogues=(translations/veltrane_*.ts)

if [ "$mode" = update ]; then
    exec "$lupdate" -silent -I . -locations none -no-obsolete "${sources[@]}" -ts "${catalogues[@]}"
fi

# The catalogues are updated in a copy, so the check never changes the tree.
copy="$(mktemp -d)"
trap 'rm -rf "$copy"' EXIT
for catalogue in "${catalogues[@]}"; do
    cp "$catalogue" "$copy/"
done
"$lupdate" -silent -I . -locations none -no-obsolete "${sources[@]}" -ts "$copy"/*.ts
failed=0
for catalogue in "$copy"/*.ts; do
    messages="$(grep -c '<message' "$catalogue" || true)"
    unfinished="$(grep -c 'type="unfinished"' "$catalogue" || true)"
    empty="$(grep -c '<translation></translation>\|<translation/>' "$catalogue" || true)"
    echo "$(basename "$catalogue"): $messages messages, $unfinished unfinished, $empty empty"
    if [ "$messages" -eq 0 ] || [ "$unfinished" -ne 0 ] || [ "$empty" -ne 0 ]; then
        grep -B3 'type="unfinished"\|<translation></translation>\|<translation/>' "$catalogue" |
            grep '<source>' | sed 's/^/  untranslated: /' || true
        failed=1
    fi
done
exit "$failed"

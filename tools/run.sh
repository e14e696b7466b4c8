#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window. Without a display
# it runs the batch command on the bundled example instead and says where the
# four result files went.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
"$root/tools/build.sh" --target tubalis tubalis-batch

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$build/src/tubalis"
fi

echo "Brak ekranu (DISPLAY nie jest ustawiony): zamiast okna liczę przykład poleceniem tubalis-batch."
out="$build/przyklad"
mkdir -p "$out"
cp "$root/examples/rura.txt" "$out/rura.txt"
"$build/src/tubalis-batch" "$out/rura.txt"
echo "Wyniki zapisano w katalogu $out:"
ls -1 "$out"/rura.wyn "$out"/rura.tab "$out"/rura1.wmf "$out"/rura2.wmf

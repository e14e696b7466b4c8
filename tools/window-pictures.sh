#!/usr/bin/env bash
# Takes the README's pictures of the window's result pages (docs/okno-*.png)
# under a virtual X display at 96 dpi: the bundled example computed and
# compared with its run of 2022, as the user sees it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
if ! command -v xvfb-run >/dev/null; then
  apt-get install -y --no-install-recommends xvfb xauth
fi
"$root/tools/build.sh" --target tubalis-window-pictures
mkdir -p "$root/docs"
LC_ALL=pl_PL.UTF-8 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  "$build/tubalis-window-pictures" "$root/examples" "$root/docs"

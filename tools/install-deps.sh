#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine still lacks to build,
# run and test TUBALIS. Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev
  libuemf-dev libcli11-dev nlohmann-json3-dev fonts-liberation
  libcsv-dev libzip-dev libexpat1-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libwmf-bin fonts-urw-base35 desktop-file-utils dpkg-dev file locales
  libpugixml-dev libreoffice-calc-nogui
  libcairo2-dev poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Instaluję brakujące pakiety: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests run the window and the number forms under a Polish locale, as an
# engineer's desktop has it (decimal comma, no-break space between thousands).
if ! locale -a 2>/dev/null | grep -qi '^pl_PL\.utf-\?8$'; then
  sed -i 's/^# *\(pl_PL.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pl_PL.UTF-8 UTF-8' /etc/locale.gen || echo 'pl_PL.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null
fi

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Quick when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libexpat1-dev libicu-dev libqpdf-dev libpoppler-cpp-dev
  libcurl4-openssl-dev nlohmann-json3-dev libssl-dev
  libgmp-dev  # exact decimals (the model)
  libzstd-dev  # the stored XML, kept packed
  libgtest-dev libgmock-dev libbenchmark-dev
  xdg-utils fonts-dejavu-core python3 openssl
  libqrencode-dev  # the EPC QR code of the payment box
  zbar-tools  # zbarimg reads the QR codes back in the payment tests
  poppler-utils  # pdftoppm and pdfinfo for bench/compare_render.py
  # The desktop entry, the AppStream data and the .deb, checked in the tests (tests/packaging).
  desktop-file-utils appstream dpkg-dev
  # The Windows cross build and its tests under Wine (scripts/windows-tests.sh).
  g++-mingw-w64-x86-64-posix wine wine64
  nsis  # the Windows installer, built and run under Wine in the same tests
  # clang and its sanitizer runtimes: the sanitizer pass (scripts/sanitizer-tests.sh), the fuzzers.
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

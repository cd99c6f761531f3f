#!/usr/bin/env bash
# Installs the Debian packages that building and running the program need; with --tests also what
# the tests, the benchmarks and the cross builds need. Quick when all are present.
set -euo pipefail

# Building and running the viewer and kolvaro-inspect.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libexpat1-dev libicu-dev libqpdf-dev libpoppler-cpp-dev
  nlohmann-json3-dev libssl-dev
  libgmp-dev  # exact decimals (the model)
  libzstd-dev  # the stored XML, kept packed
  libxml2-dev  # the XML Schema step of the checks
  libqrencode-dev  # the EPC QR code of the payment box
  qt6-image-formats-plugins  # TIFF attachments in the preview
  # The inbox: ZIP archives, saved mails, winmail.dat and Outlook messages.
  libarchive-dev libgmime-3.0-dev libytnef0-dev libgsf-1-dev
  xdg-utils fonts-dejavu-core
)

# The tests, the benchmarks, the package checks and the cross builds.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 openssl
  libcurl4-openssl-dev  # the updater, built into the program only on Windows, tested everywhere
  zbar-tools  # zbarimg reads the QR codes back in the payment tests
  poppler-utils  # pdftoppm and pdfinfo for bench/compare_render.py
  # The desktop entry, the AppStream data and the .deb, checked in the tests (tests/packaging).
  desktop-file-utils appstream dpkg-dev
  # The Windows cross build and its tests under Wine (scripts/windows-tests.sh).
  g++-mingw-w64-x86-64-posix wine wine64
  nsis  # the Windows installer, built and run under Wine in the same tests
  # clang and its sanitizer runtimes: the syntax check, the sanitizer pass, the fuzzers.
  clang libclang-rt-14-dev
  clang-format  # scripts/check-format.sh
)

if [ "${1:-}" = "--tests" ]; then
  packages+=("${test_packages[@]}")
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--tests]" >&2
  exit 2
fi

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

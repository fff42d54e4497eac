#!/usr/bin/env bash
# Installs the Debian packages the client, its tests and its tools need (with --fuzz, also
# the compiler of the fuzz targets).
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-pdf-dev qt6-image-formats-plugins
  libgl-dev qcoro-qt6-dev nlohmann-json3-dev
  fonts-noto-core fonts-dejavu-core fonts-material-design-icons-iconfont
  qt6-translations-l10n  # Qt's own dialogs in Arabic (qtbase_ar)
  lld  # links the test executables in a third of the time
  # barcode labels: the symbols, and reading them back in tests
  libzint-dev zbar-tools poppler-utils
  # label jobs handed to CUPS as PDF; a private cupsd with a cups-pdf queue in the tests
  libcups2-dev cups cups-client printer-driver-cups-pdf
  # The bulk import's recognition helper (orvane-ocr) and its French, English and Arabic data.
  libtesseract-dev tesseract-ocr-fra tesseract-ocr-eng tesseract-ocr-ara
  # The stand-in's workbooks (sales export, import review), written and read back.
  libxlsxwriter-dev
  libzip-dev  # the bulk import's workbook read back; the support bundle is a ZIP archive
  libcurl4-openssl-dev  # the transport of every server exchange
)

# scripts/fuzz.sh builds the fuzz targets with clang and its libFuzzer runtime.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

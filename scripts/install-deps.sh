#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: packages already
# present are skipped, and the package lists are refreshed at most once a run.
# With --fuzz, what scripts/fuzz.sh needs on top: clang and libFuzzer.
set -euo pipefail

if [ "${1:-}" = --fuzz ]; then
  "$0"
  fuzz_packages=(clang libclang-rt-14-dev)
fi

packages=(
  g++ cmake ninja-build ccache pkg-config make
  # the sanitizer build's compiler, its runtime, the symbolizer that names
  # file and line in its reports and its linker (release builds use g++)
  clang libclang-rt-14-dev llvm lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
  # SVG rendering of icons; the glyph path-data tests compare against it
  qt6-svg-dev
  qcoro-qt6-dev
  nlohmann-json3-dev
  libsqlite3-dev libsqlitecpp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qtkeychain-qt6-dev
  libyaml-cpp-dev
  # the app's YAML and JSON readers (yaml-cpp stays for the stand-in core and the benchmarks)
  libfyaml-dev libsimdjson-dev
  libicu-dev
  libzip-dev zipcmp zipmerge ziptool
  zlib1g-dev
  openssl
  dbus dbus-x11 gnome-keyring libsecret-tools
  # the stand-in core's decryption and its end-to-end tests
  age curl microsocks tinyproxy
  # the Linux networksetup tool (GSettings) and its tests
  libglib2.0-dev libglib2.0-bin gsettings-desktop-schemas
  # the native support library's script evaluation and global hot keys, the
  # hot-key test under a virtual X display and the desktop tests' shared-memory
  # screen reads
  libmozjs-102-dev libx11-dev libxext-dev xvfb xdotool
  # the start-up benchmark's watch for the first drawing on X (xcb and the
  # damage extension's protocol)
  libxcb1-dev x11proto-dev
  # the main window's frame and close under a small window manager
  openbox
  # the Linux platform layers: font families, QR decoding and its test images,
  # the core's capabilities (getcap, setcap) and the elevation prompt
  libfontconfig-dev fonts-dejavu-core
  # the kit's UI family (Noto Sans) and the pinned fonts of the screen tests
  # (Latin and Han)
  fonts-noto-core fonts-noto-cjk
  # the colour emoji of names (the kit aliases its emoji family to it)
  fonts-noto-color-emoji
  # QR decoding and its test images
  libzxing-dev qrencode
  libcap2-bin pkexec
  # the WebDAV servers of the backup tests: Basic (rclone) and Digest
  # (lighttpd with mod_webdav and mod_auth over an htdigest file)
  rclone lighttpd lighttpd-mod-webdav
  # the end-to-end test that walks the program as a user: a system tray and
  # the window properties (xprop) on a virtual X display (openbox above)
  trayer x11-utils
  # the accessibility test: the desktop's accessibility bus and the reader's
  # library a small script walks it with
  at-spi2-core python3-pyatspi
  # the code editor's widget with its YAML, JSON and JavaScript lexers, and
  # its monospaced font
  libqscintilla2-qt6-dev fonts-jetbrains-mono
)

if [ -n "${fuzz_packages+x}" ]; then
  packages=("${fuzz_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# The libraries the loader maps when the program starts hold none of those
# that one feature loads itself on first use: libzip, with libcrypto and
# libbz2, for the backup archive; zxing-cpp and the QR code module for
# reading QR codes.
#
#   tests/linking/program_libraries_test.sh <program>
set -u
program=${1:?the program to check}
listed=$(ldd "$program") || { echo "ldd cannot read $program"; exit 1; }
found=$(grep -E '^[[:space:]]*(libzip|libZXing|libcrypto|libbz2|liblarkmoor_qr)\.' <<<"$listed")
if [ -n "$found" ]; then
  echo "loaded at start, though only a feature needs it:"
  echo "$found"
  exit 1
fi
echo "program libraries: nothing that a feature loads on first use is loaded at start"

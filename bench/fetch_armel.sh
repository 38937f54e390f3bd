#!/bin/sh
# Unpacks Debian 12's armel packages into a folder.
#
#   fetch_armel.sh FOLDER PACKAGE...
set -eu

folder=$1
shift
for package; do
    rm -f "$folder/$package"_*.deb
    "$(dirname "$0")/../tools/apt_fetch.sh" armel bookworm "$package" "$folder"
    dpkg-deb --extract "$folder/$package"_*.deb "$folder"
done

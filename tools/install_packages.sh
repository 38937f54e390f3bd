#!/bin/sh
# Installs those of a task's Debian 12 packages that are missing.
#
#   install_packages.sh build | run | run-uefi | test | lint
set -eu

build="cmake ninja-build python3 xz-utils
       gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-dev"
run="$build qemu-system-arm"
run_uefi="$run qemu-efi-arm seabios"
test="$run_uefi clang libclang-rt-14-dev libgtest-dev libgmock-dev liblzma-dev libunicorn-dev
      u-boot-qemu swtpm efitools sbsigntool openssl"

case $1 in
build) wanted=$build ;;
run) wanted=$run ;;
run-uefi) wanted=$run_uefi ;;
test) wanted=$test ;;
lint) wanted="$test clang-format clang-tidy git" ;;
*) echo "error: no task $1" >&2 && exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null; then
    # shellcheck disable=SC2086 # one line
    echo "This is not Debian; taking its equivalents of these for granted:" $wanted
    exit 0
fi

missing=
for package in $wanted; do
    state=$(dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>&1 || true)
    [ "$state" = installed ] || missing="$missing $package"
done
[ -n "$missing" ] || exit 0

echo "Installing:$missing"
sudo=
[ "$(id -u)" = 0 ] || sudo=sudo
$sudo apt-get update -qq
# shellcheck disable=SC2086 # a list of words
$sudo env DEBIAN_FRONTEND=noninteractive \
    apt-get install -qq --no-install-recommends $missing >/dev/null

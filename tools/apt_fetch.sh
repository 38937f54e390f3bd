#!/bin/sh
# Downloads one file from the Debian mirror that this machine is set up for. It works on private
# package lists, so it needs no root and leaves the machine's own lists alone.
#
#   apt_fetch.sh source SUITE PACKAGE FOLDER    the package's upstream tarball
#   apt_fetch.sh ARCH   SUITE PACKAGE FOLDER    the package's .deb for that architecture
set -eu

kind=$1 suite=$2 package=$3 folder=$4

codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
# shellcheck disable=SC2016 # apt expands the field
mirror=$(apt-get indextargets --no-release-info --format '$(REPO_URI)' \
    "Release: $codename" 'Component: main' | head -n 1)
if [ -z "$mirror" ]; then
    echo "error: apt knows no Debian mirror to fetch $package from" >&2
    exit 1
fi

state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
mkdir -p "$state/lists/partial" "$state/parts" "$state/cache" "$folder"
: >"$state/status"

private_apt() {
    apt-get -qq -o Dir::Etc::SourceList="$state/sources.list" \
        -o Dir::Etc::SourceParts="$state/parts" -o Dir::State::Lists="$state/lists" \
        -o Dir::State::Status="$state/status" -o Dir::Cache="$state/cache" \
        -o APT::Sandbox::User="$(id -un)" -o Acquire::Retries=3 "$@"
}

cd "$folder"
signer=signed-by=/usr/share/keyrings/debian-archive-keyring.gpg
if [ "$kind" = source ]; then
    echo "deb-src [$signer] $mirror $suite main" >"$state/sources.list"
    private_apt update
    private_apt source --only-source --tar-only --download-only "$package"
else
    echo "deb [$signer] $mirror $suite main" >"$state/sources.list"
    set -- -o APT::Architecture="$kind" -o APT::Architectures::="$kind"
    private_apt "$@" update
    private_apt "$@" download "$package"
fi

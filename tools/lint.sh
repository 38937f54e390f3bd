#!/bin/sh
# Checks the formatting of every C++ file and runs clang-tidy on it.
#
#   lint.sh BUILD-FOLDER
set -eu

build=$1

git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

tidy() {
    xargs -P "$(nproc)" -I '{}' clang-tidy --quiet --extra-arg=-fno-caret-diagnostics '{}' "$@"
}

# Lists the files that the host build compiles; with -v, all others.
files() {
    host_files=$(sed -n 's|^ *"file": "'"$(pwd -P)"'/\(.*\)",\?$|\1|p' \
        "$build/host/compile_commands.json")
    git ls-files '*.cpp' | grep -Fx "$@" -e "$host_files"
}

files | tidy -p "$build/host"

target_headers=$(arm-none-eabi-g++ -E -v -x c++ /dev/null 2>&1 >/dev/null |
    sed -n 's|^ \(/[^ ]*\)$|-isystem\1|p')
# shellcheck disable=SC2086 # a list of words
files -v | tidy -- --target=armv7a-none-eabi -std=c++20 -ffreestanding -I. $target_headers \
    -isystem "$build"/target/libfdt/*/libfdt -idirafter /usr/include

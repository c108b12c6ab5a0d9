#!/usr/bin/env bash
# The build finds Qt's lrelease beside Qt's tools, and where there is none it names the Debian
# package to install rather than failing further on.
# Usage: test_catalogue_tool.sh CMAKE SOURCE_DIR QT_PREFIX QT_BINS
set -euo pipefail
cmake=$1 source=$2 prefix=$3 bins=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT

found=$("$cmake" -DQT6_INSTALL_PREFIX="$prefix" -DQT6_INSTALL_BINS="$bins" \
        -P "$source/cmake/Catalogue.cmake" 2>&1) || fail "lrelease not found in $prefix/$bins: $found"

if missing=$("$cmake" -DQT6_INSTALL_PREFIX="$empty" -DQT6_INSTALL_BINS=bin \
             -P "$source/cmake/Catalogue.cmake" 2>&1); then
    fail "no lrelease in an empty Qt, and still no error"
fi
# cmake wraps the message: the words are compared, not the lines.
words=$(echo "$missing" | tr -s ' \n' '  ')
case $words in
    *"install the Debian package qt6-l10n-tools"*) ;;
    *) fail "the error does not name qt6-l10n-tools: $missing" ;;
esac
echo "PASS: lrelease found beside Qt's tools; without it the error names qt6-l10n-tools"

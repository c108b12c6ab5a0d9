#!/usr/bin/env bash
# cpack refuses to make the Debian package without dpkg-shlibdeps, which CPack itself would pass
# over with a note, leaving the libraries out of Depends. The tool is made missing by naming a
# path where it is not, the way a cached lookup would.
# Usage: test_package_checks.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1
build=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if "$cpack" --config "$build/CPackConfig.cmake" -B "$out" \
    -D SHLIBDEPS_EXECUTABLE=/nonexistent/dpkg-shlibdeps >"$out/log" 2>&1; then
    fail "cpack made a package without dpkg-shlibdeps"
fi
grep -q "scripts/install-deps --package" "$out/log" ||
    fail "cpack failed without naming scripts/install-deps --package:
$(cat "$out/log")"
! compgen -G "$out/*.deb" >/dev/null || fail "a package was left in $out"
echo "PASS: no package without dpkg-shlibdeps"

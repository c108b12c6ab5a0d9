#!/usr/bin/env bash
# scripts/install-deps keeps apt-get from asking questions, also through sudo, which clears the
# environment. Runs it against stand-ins for id, dpkg-query, sudo and apt-get that note what
# apt-get was given, as a normal user and as root.
# Usage: test_install_deps.sh SCRIPTS_DIR
set -euo pipefail
scripts=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$fake/dpkg-query" <<'TEXT'
#!/bin/sh
exit 1
TEXT
cat >"$fake/id" <<'TEXT'
#!/bin/sh
echo "$FAKE_UID"
TEXT
cat >"$fake/sudo" <<'TEXT'
#!/bin/sh
exec env -i PATH="$PATH" "$@"
TEXT
cat >"$fake/apt-get" <<TEXT
#!/bin/sh
echo "apt-get \$1 DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-}" >>"$fake/apt.log"
TEXT
chmod +x "$fake"/*

for uid in 1000 0; do
    rm -f "$fake/apt.log"
    env -u DEBIAN_FRONTEND PATH="$fake:$PATH" FAKE_UID=$uid "$scripts/install-deps" >/dev/null
    grep -qx "apt-get install DEBIAN_FRONTEND=noninteractive" "$fake/apt.log" ||
        fail "as user $uid apt-get was run as: $(cat "$fake/apt.log")"
done
echo "PASS: apt-get runs noninteractive, with and without sudo"

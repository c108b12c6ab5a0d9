#!/usr/bin/env bash
# --trace as a user meets it: the program under a virtual X server, Connect pressed with a
# real key press (its button has the focus at start), the reports on stderr.
# Usage: test_trace_desktop.sh PROGRAM
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/press-connect" <<'SCRIPT'
set -euo pipefail
"$1" --trace --simulate 2> "$2" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "TMV14 Vorozuzeviza" | head -n1)
xdotool windowfocus --sync "$window"
xdotool key space
for _ in $(seq 50); do grep -q " read pipe 1 8/8: 03 02" "$2" && break; sleep 0.1; done
kill "$pid"
SCRIPT
LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM= xvfb-run -a -s "-screen 0 1024x768x24" \
    bash "$work/press-connect" "$program" "$work/trace"

stamp='[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}'
handle='handle 0x[0-9a-f]+'
for line in "$handle open" \
            "$handle write pipe 1 8/8: 01 01 00 00 00 00 00 00" \
            "$handle write pipe 1 8/8: 03 02 21 00 00 00 00 00" \
            "$handle read pipe 1 8/8: 03 02 00 00 00 00 00 00"; do
    grep -qE "^$stamp $line\$" "$work/trace" || {
        echo "FAIL: no line '$line' in the trace:" >&2
        cat "$work/trace" >&2
        exit 1
    }
done
echo "PASS: Connect traced"

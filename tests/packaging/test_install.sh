#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as a desktop system would see it:
# the program found through bin/, its German module found beside it, valid desktop entry and
# metainfo, icons, man page, udev rule and bash completion in place.
# Usage: test_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
prefix=$(realpath "$(mktemp -d)")
timer_pid=
cleanup() {
    # timeout passes the signal on to the program; it also ends it by itself after 30 s.
    [ -n "$timer_pid" ] && kill -TERM "$timer_pid" 2>/dev/null
    wait
    rm -rf "$prefix"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

program=$prefix/bin/tmv14-configurator
[ -L "$program" ] || fail "bin/tmv14-configurator is not a symbolic link"
[ "$(readlink -f "$program")" = "$prefix/lib/tmv14-configurator/tmv14-configurator" ] ||
    fail "bin/tmv14-configurator points to $(readlink -f "$program")"
for module in english.dll german.dll; do
    [ -f "$prefix/lib/tmv14-configurator/$module" ] || fail "$module is not beside the program"
done
[ "$("$program" --version)" = "tmv14-configurator $version" ] || fail "--version"

# Started through the link with a German locale, the program reads the German module from
# its own installed folder. The trace of the files it opens shows it.
log=$prefix/open.log
LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 LC_MESSAGES=de_DE.UTF-8 LANGUAGE= QT_QPA_PLATFORM=offscreen \
    strace -f -qq -e trace=openat -o "$log" timeout -s KILL 30 "$program" --simulate &
german="openat(AT_FDCWD, \"$prefix/lib/tmv14-configurator/german.dll\", O_RDONLY"
# strace may not have created its log yet on a busy machine.
for _ in $(seq 150); do
    if [ -s "$log" ]; then
        timer_pid=$(head -n1 "$log" | cut -d' ' -f1)
        grep -qF "$german" "$log" && break
    fi
    sleep 0.1
done
sleep 0.2
grep -F "$german" "$log" | grep -qE '= [0-9]+$' ||
    fail "the installed program did not open its German module; it opened:
$(grep -E '\.dll' "$log" || echo nothing)"
if grep -F '.dll"' "$log" | grep -vqF "\"$prefix/lib/tmv14-configurator/"; then
    fail "a language module was opened outside the installed folder"
fi

# Qt's own texts (file dialogs, standard buttons) come in German from Qt's catalogue, which the
# package recommends.
qt_german=$(grep -oE '"[^"]*/qtbase_de\.qm", O_RDONLY[^=]*= [0-9]+$' "$log" | cut -d'"' -f2 |
            head -n1)
[ -n "$qt_german" ] ||
    fail "the installed program under a German locale did not open Qt's German catalogue"
catalogue_package=$(dpkg-query -S "$qt_german" | cut -d: -f1)
echo "Qt's German catalogue: $qt_german, from $catalogue_package"
grep -E '^set\(CPACK_DEBIAN_PACKAGE_RECOMMENDS ' "$build/CPackConfig.cmake" |
    grep -qw -- "$catalogue_package" ||
    fail "the package does not recommend $catalogue_package, which holds $qt_german"

desktop=$prefix/share/applications/tmv14-configurator.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"

# A file manager finds the configurator for its files, by name or by content, through the
# installed MIME type and desktop entry.
if command -v xdg-mime >/dev/null && command -v update-mime-database >/dev/null &&
   command -v gio >/dev/null; then
    export XDG_DATA_HOME=$prefix/share XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME=$prefix/config
    export XDG_CURRENT_DESKTOP=GNOME  # xdg-mime asks gio, which reads the shared MIME database
    update-mime-database "$XDG_DATA_HOME/mime"
    update-desktop-database "$XDG_DATA_HOME/applications"
    files=$prefix/files
    mkdir -p "$files"
    # Its name alone says what this one is: its first line is no section header.
    printf '; office, first floor\n[switch_0]\nmode=4\nscene=3\n' > "$files/office.cfg"
    printf '\xef\xbb\xbf[switch_1]\r\nmode=2\r\n' > "$files/Büro-Einstellungen"
    printf '[general]\nname=office\n' > "$files/notes"
    printf '[switch_0]\r\nmode=2\r\n' | iconv -t UTF-16 > "$files/Werkstatt"
    for case in "office.cfg application/x-tmv14-configuration" \
                "Büro-Einstellungen application/x-tmv14-configuration" \
                "Werkstatt application/x-tmv14-configuration" "notes text/plain"; do
        name=${case% *}
        found=$(xdg-mime query filetype "$files/$name")
        [ "$found" = "${case#* }" ] || fail "xdg-mime takes $name for $found, not ${case#* }"
    done
    found=$(xdg-mime query default application/x-tmv14-configuration)
    [ "$found" = tmv14-configurator.desktop ] ||
        fail "xdg-mime opens the configuration files with '$found'"
else
    echo "SKIP the MIME checks: xdg-mime, update-mime-database or gio is missing" \
         "(scripts/install-deps --test installs them)"
fi
appstreamcli validate --no-net --pedantic \
    "$prefix/share/metainfo/example.tmv14.configurator.metainfo.xml" || fail "appstreamcli validate"
[ -f "$prefix/share/icons/hicolor/scalable/apps/tmv14-configurator.svg" ] || fail "SVG icon"
for size in 16 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/tmv14-configurator.png
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $icon"
done
man_page=$prefix/share/man/man1/tmv14-configurator.1.gz
gzip -t "$man_page" || fail "man page"
zcat "$man_page" | grep -qF "tmv14-configurator $version" || fail "man page version"
grep -q 'TAG+="uaccess"' "$prefix/lib/udev/rules.d/70-tmv14-configurator.rules" || fail "udev rule"
# bash-completion loads tmv14ctl's completion from its completionsdir, here under the prefix.
if pc_prefix=$(pkg-config --variable=prefix bash-completion 2>/dev/null); then
    completions=$(pkg-config --variable=completionsdir bash-completion)
    completions=${completions#"$pc_prefix"}
else
    completions=/share/bash-completion/completions
fi
[ -f "$prefix$completions/tmv14ctl" ] || fail "bash completion not in $completions"
echo "PASS: installed into $prefix and checked"

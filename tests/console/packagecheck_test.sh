#!/bin/bash
# Both Debian packages as Debian's own checks see them: lintian finds no error and no command without
# its manual page, each manual page tells what it must, the menu entry passes desktop-file-validate
# and names an icon that the package installs, and the programs go out stripped while the build
# tree's keep their debug information. Nothing is installed.
#   packagecheck_test.sh <RunlineAdmin.deb> <RunlineAgent.deb> <build folder> <build type>
set -u
ADMIN_PACKAGE=$1
AGENT_PACKAGE=$2
BUILD=$3
BUILD_TYPE=$4
command -v lintian >/dev/null || { echo "[  SKIPPED ] lintian is not installed (scripts/setup installs it)"; exit 0; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# lintian as a package's first reviewer runs it: every tag, none held back. An error fails, and so
# does a warning about what Debian expects of every package: a manual page missing or one that man
# complains about, the changelog, the copyright file, a compressed file with a time stamp, the menu
# entry. The rest is shown.
for package in "$ADMIN_PACKAGE" "$AGENT_PACKAGE"; do
    name=$(dpkg-deb -f "$package" Package)
    lintian --tag-display-limit 0 -I "$package" > "$work/lintian.$name" 2>&1
    cat "$work/lintian.$name"
    grep -q "^E: " "$work/lintian.$name" && fail "lintian reports errors on $name"
    grep -qE "^[EW]: $name: (no-manual-page|manpage-)" "$work/lintian.$name" && fail "lintian finds fault with $name's manual page"
    grep -qE "^W: $name: [^ ]*(changelog|copyright|timestamped-gzip|desktop)" "$work/lintian.$name" &&
        fail "lintian finds fault with $name's changelog, copyright, compressed files or menu entry"
    mkdir -p "$work/$name"
    dpkg-deb -x "$package" "$work/$name" || fail "dpkg-deb -x $name failed"
done

# What each manual page must tell: the agent's switches, the console's files and environment.
page_text() { MANWIDTH=1000 man -l "$work/$1/usr/share/man/man1/$2.1.gz" 2>/dev/null | col -b; }
for page in runline-agent/usr/share/man/man1/RunlineAgent.1.gz runline-admin/usr/share/man/man1/RunlineAdmin.1.gz; do
    [ -s "$work/$page" ] || fail "no manual page $page"
done
agent_page=$(page_text runline-agent RunlineAgent)
for word in /MESSAGEFILE= /POLLRATE= /DEBUG RunlineAgent.log SuppressRunline.dat RUNLINE_COMMON_APPDATA; do
    grep -qF -- "$word" <<<"$agent_page" || fail "RunlineAgent(1) does not tell of $word"
done
admin_page=$(page_text runline-admin RunlineAdmin)
for word in RUNLINE_COMMON_APPDATA RUNLINE_LOCAL_APPDATA RUNLINE_DESKTOP RunlineSites.ini RunlineAdmin.ini \
    "Runline Administrator.log" MessageLog.txt "/var/lib/Quillmere/Runline Administrator"; do
    grep -qF -- "$word" <<<"$admin_page" || fail "RunlineAdmin(1) does not tell of $word"
done

# The menu entry: desktop-file-validate has nothing to say, and its icon is in the icon theme.
entry="$work/runline-admin/usr/share/applications/runline-admin.desktop"
validation=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed on the menu entry"
[ -z "$validation" ] || fail "desktop-file-validate says: $validation"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -n "$icon" ] || fail "the menu entry names no icon"
found=$(find "$work/runline-admin/usr/share/icons/hicolor" -path "*/apps/$icon.*" \( -name '*.svg' -o -name '*.png' \) 2>/dev/null)
[ -n "$icon" ] && [ -n "$found" ] || fail "the package holds no icon '$icon' in the hicolor theme"

# The programs in the packages are stripped; those of the build tree keep their debug information
# where the build type gives them any.
for program in "$work/runline-agent/usr/bin/RunlineAgent" "$work/runline-admin/usr/lib/runline-admin/RunlineAdmin"; do
    [ -f "$program" ] || fail "the package lacks $program"
    readelf -S "$program" 2>/dev/null | grep -qE '\.(debug_info|symtab)\b' && fail "$program is not stripped"
done
case "$BUILD_TYPE" in
    Debug|RelWithDebInfo)
        for program in "$BUILD/agent/RunlineAgent" "$BUILD/admin/RunlineAdmin"; do
            readelf -S "$program" 2>/dev/null | grep -q '\.debug_info' || fail "the build tree's $program lost its debug information"
        done ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "runline-admin and runline-agent: lintian finds no error, manual pages, menu entry and icon in place"

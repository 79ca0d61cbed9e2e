#!/bin/bash
# The console's package as an administrator installs it: it carries every file of the console's
# install rules, installs and purges with dpkg, and the installed console's first start on empty
# folders finds the settings it ships and writes a default profile whose banners can be read. The
# package makes the all-users folder for the group runline-admins alone, which README's recipe adds an
# administrator to, and closes to other accounts the one an earlier package or the earlier recipe made
# open to them, whenever it is installed, by dpkg or by README's apt command; the all-users data stay
# when the package goes.
#   adminpackage_test.sh <RunlineAdmin.deb> <build folder> <agent package>
set -u
PACKAGE=$1
BUILD=$2
AGENT_PACKAGE=$3
NAME=runline-admin
PROGRAM_FOLDER=/usr/lib/runline-admin
[ "$(id -u)" -eq 0 ] || { echo "[  SKIPPED ] installing a package needs root"; exit 0; }
command -v dpkg >/dev/null || { echo "[  SKIPPED ] no dpkg here"; exit 0; }
if dpkg-query -W -f '${Status}' "$NAME" 2>/dev/null | grep -q ' installed'; then
    echo "[  SKIPPED ] $NAME is installed on this machine already; it is not ours to remove"
    exit 0
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# What the package makes outside its own files, and whether it was there before: what this test
# made goes at its end, what was there stays.
GROUP=runline-admins
ALL_USERS="/var/lib/Quillmere/Runline Administrator"
had_group=$(getent group "$GROUP" >/dev/null && echo yes)
had_maker=$([ -e /var/lib/Quillmere ] && echo yes)
had_all_users=$([ -e "$ALL_USERS" ] && echo yes)
# An administrator this test makes, in the group.
MEMBER=rltest-pkgadmin
made_member=
# A group that README's sharing recipe makes.
RECIPE_GROUP=rltest-recipe-admins
made_recipe_group=

work=$(mktemp -d)
console_pid=
cleanup() {
    [ -n "$console_pid" ] && kill "$console_pid" 2>/dev/null && wait "$console_pid" 2>/dev/null
    dpkg --purge "$NAME" >/dev/null 2>&1
    [ -n "$had_all_users" ] || rm -rf "$ALL_USERS"
    [ -n "$had_maker" ] || rmdir /var/lib/Quillmere 2>/dev/null
    [ -z "$made_member" ] || userdel "$MEMBER" 2>/dev/null
    [ -z "$made_recipe_group" ] || groupdel "$RECIPE_GROUP" 2>/dev/null
    [ -n "$had_group" ] || groupdel "$GROUP" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Its own name, not the agent's.
[ "$(dpkg-deb -f "$PACKAGE" Package)" = "$NAME" ] || fail "the package is named '$(dpkg-deb -f "$PACKAGE" Package)'"

# Every file that the console's install rules put in place is in the package, whoever added the rule.
cmake --install "$BUILD" --component admin --prefix "$work/staged/usr" >/dev/null || fail "cmake --install failed"
(cd "$work/staged" && find . -mindepth 1 ! -type d | sort) > "$work/staged.list"
dpkg-deb -c "$PACKAGE" | grep -v '^d' | sed -E 's/^([^ ]+ +){5}//; s/ -> .*//' | sort > "$work/package.list"
missing=$(comm -23 "$work/staged.list" "$work/package.list")
[ -z "$missing" ] || fail "installed by the rules but not in the package: $missing"
for file in "./usr/bin/RunlineAdmin" "./usr/share/applications/$NAME.desktop" ".$PROGRAM_FOLDER/RunlineAdmin" \
    ".$PROGRAM_FOLDER/Runline.htm" ".$PROGRAM_FOLDER/Default Settings/RunlineAdmin.ini" \
    ".$PROGRAM_FOLDER/Agent Install/RunlineAgent.deb" "./usr/share/$NAME/web/receive.php"; do
    grep -qxF "$file" "$work/package.list" || fail "the package lacks $file"
done
# Nothing of it lies in the all-users data folders, so that no removal takes them.
grep -q '^\./var/' "$work/package.list" && fail "the package holds files under /var"

# Installed, the command runs the program in its folder, where its files are.
dpkg -i "$PACKAGE" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; exit 1; }
[ "$(readlink -f /usr/bin/RunlineAdmin)" = "$PROGRAM_FOLDER/RunlineAdmin" ] || fail "/usr/bin/RunlineAdmin is not the program"
cmp -s "$PROGRAM_FOLDER/Agent Install/RunlineAgent.deb" "$AGENT_PACKAGE" || fail "Agent Install holds another agent package"
# The web Site's receiving script where README and the help page send the administrator for it.
cmp -s "/usr/share/$NAME/web/receive.php" "$(dirname "$0")/../../admin/web/receive.php" ||
    fail "/usr/share/$NAME/web/receive.php is not the receiving script"
exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$NAME.desktop")
# The all-users folder made for the administrators' group as the sharing recipe makes it: theirs
# alone, since its files hold the Sites' and the proxy's passwords.
if [ -z "$had_all_users" ]; then
    [ "$(stat -c '%a %U %G' "$ALL_USERS" 2>/dev/null)" = "2770 root $GROUP" ] ||
        fail "the all-users folder is '$(stat -c '%a %U %G' "$ALL_USERS" 2>&1)'"
fi
[ -x "${exec_line%% *}" ] || fail "the menu entry's Exec= '$exec_line' is no program"

# The first start on empty data folders, from the menu entry's command: the shipped settings are
# written, and the default profile has their colours and speed (lines 2 to 8).
common="$work/common"; local="$work/local"
mkdir -p "$common" "$local"
RUNLINE_COMMON_APPDATA="$common" RUNLINE_LOCAL_APPDATA="$local" RUNLINE_DESKTOP="$work/desktop" \
    QT_QPA_PLATFORM=offscreen "${exec_line%% *}" >"$work/console.log" 2>&1 &
console_pid=$!
admin="$common/Quillmere/Runline Administrator"
for _ in $(seq 600); do
    [ -s "$admin/AC000000.def" ] && grep -q "Reading Sites File" "$admin/Runline Administrator.log" 2>/dev/null && break
    sleep 0.1
done
kill "$console_pid" 2>/dev/null; wait "$console_pid" 2>/dev/null; console_pid=
[ "$(tr -d '\r' < "$admin/RunlineAdmin.ini" 2>/dev/null)" = "$(cat "$PROGRAM_FOLDER/Default Settings/RunlineAdmin.ini")" ] ||
    fail "the first start did not write the shipped settings"
colours=$(sed -n '2,8p' "$admin/AC000000.def" 2>/dev/null | tr -d '\r' | tr '\n' ' ')
[ "$colours" = "9192960 16777215 49407 0 192 16777215 15 " ] || fail "the default profile's colours and speed are '$colours'"

# An administrator's first start in the folder the package made, as a member of the group with the
# umask of most desktop sessions: an account outside the group lists nothing there and reads none of
# the files; a member reads them and writes there. Only where this test had the package make it.
as() { local who=$1 group=$2; shift 2; setpriv --reuid "$who" --regid "$group" --init-groups "$@"; }
# README's recipe for sharing the all-users folder (its indented block that adds alice to the
# group), run by sh for $MEMBER with the group and the folder given.
sharing_recipe() {
    local recipe
    recipe=$(awk 'BEGIN { RS = "" }
                  { n = split($0, line, "\n"); code = 1; for (i = 1; i <= n; i++) if (substr(line[i], 1, 4) != "    ") code = 0 }
                  code && /usermod -aG runline-admins alice/' "$(dirname "$0")/../../README.md")
    [ -n "$recipe" ] || { echo "README has no sharing recipe"; return 1; }
    recipe=${recipe//runline-admins/$1}
    recipe=${recipe//\/var\/lib\/Quillmere\/Runline Administrator/$2}
    sh -ec "${recipe//alice/$MEMBER}"
}
if [ -z "$had_all_users" ]; then
    userdel "$MEMBER" 2>/dev/null
    made_member=yes
    useradd --no-create-home --gid nogroup --shell /usr/sbin/nologin "$MEMBER" || fail "useradd failed"
    # Put in the group by README's sharing recipe, as root copies it: on this machine the package has
    # made the group already. (Where there is none, the recipe makes it: see the end.)
    sharing_recipe "$GROUP" "$ALL_USERS" >"$work/recipe.log" 2>&1 || fail "README's sharing recipe failed: $(cat "$work/recipe.log")"
    id -nG "$MEMBER" | grep -qw "$GROUP" || fail "README's sharing recipe did not put the account in $GROUP: $(cat "$work/recipe.log")"
    chmod 0755 "$work"
    install -d -o "$MEMBER" "$work/member"
    umask_before=$(umask); umask 022
    setpriv --reuid "$MEMBER" --regid nogroup --init-groups env HOME="$work/member" RUNLINE_LOCAL_APPDATA="$work/member/local" \
        RUNLINE_DESKTOP="$work/member/desktop" QT_QPA_PLATFORM=offscreen "${exec_line%% *}" >"$work/member.log" 2>&1 &
    console_pid=$!
    umask "$umask_before"
    for _ in $(seq 600); do
        [ -s "$ALL_USERS/AC000000.def" ] && grep -q "Reading Sites File" "$ALL_USERS/Runline Administrator.log" 2>/dev/null &&
            break
        sleep 0.1
    done
    kill "$console_pid" 2>/dev/null; wait "$console_pid" 2>/dev/null; console_pid=
    made=$(find "$ALL_USERS" -mindepth 1 -printf '%m %P\n')
    for file in RunlineAdmin.ini AC000000.def "Runline Administrator.log"; do
        printf '%s\n' "$made" | grep -q " $file\$" || fail "the member's first start did not make $file: $(cat "$work/member.log")"
    done
    # Sites as the member stores them (the configuration dialog writes through the same layer).
    as "$MEMBER" nogroup sh -c 'umask 022; printf "Head Office,ftp://ftp.example.com/runline,ACTIVE\r\n" > "$1/RunlineSites.ini"' \
        - "$ALL_USERS" || fail "a member cannot make a file in the all-users folder"
    while read -r mode name; do
        case $mode in *[1-7]) fail "the console made '$name' $mode, open to every account" ;; esac
    done <<< "$made"
    as nobody nogroup ls "$ALL_USERS" >/dev/null 2>&1 && fail "an account outside the group lists the all-users folder"
    for file in "$ALL_USERS"/*; do
        as nobody nogroup cat "$file" >/dev/null 2>&1 && fail "an account outside the group reads $file"
    done
    as "$MEMBER" nogroup cat "$ALL_USERS/RunlineSites.ini" "$ALL_USERS/AC000000.def" >/dev/null ||
        fail "a member cannot read the all-users files"
    as "$MEMBER" nogroup sh -c 'echo appended >> "$1/Runline Administrator.log"' - "$ALL_USERS" ||
        fail "a member cannot append to the trace log the first start made"

    # Every install closes the folder that an earlier package or the earlier sharing recipe made open
    # to every account (2775 root:runline-admins), an upgrade, a reinstall and a first install after
    # a removal or a purge alike, and says so; any other folder stays as its administrator set it.
    # The files in it stay byte for byte, a member still reads and writes there, and once it is
    # closed an account outside the group lists and reads nothing.
    # Each row: how the package stood before the install, the folder it finds (mode, owner, group,
    # or a link in that place to such a folder), what the install does with it.
    #   upgrade  dpkg -i over the installed package
    #   apt      README's apt command over the installed package, the same build
    #   purge    the package purged, then dpkg -i: a first install (remove: the same, removed)
    #   recipe   the package purged and its group gone, then the earlier sharing recipe, then dpkg -i
    # The earlier package is stood in for by its folder: its postinst made it with
    # "install -d -m 2775 -g runline-admins" and, like this package, it had no script run at its
    # removal or purge, so purging this package leaves what purging that one left. The files are
    # another administrator's, in the folder's group and 0664 as the umask 002 the earlier recipe
    # asked for made them: readable by every account that could enter the folder, and by a member
    # through the group alone.
    earlier_recipe() {
        getent group "$GROUP" >/dev/null || groupadd "$GROUP"
        usermod -aG "$GROUP" "$MEMBER"
        install -d -m 0755 /var/lib/Quillmere
        install -d -m 2775 -g "$GROUP" "$ALL_USERS"
    }
    readme="$(dirname "$0")/../../README.md"
    readme_install=$(grep -m1 -xE '    sudo apt install --reinstall \./build/RunlineAdmin\.deb' "$readme" ||
                     grep -m1 -xE '    sudo apt install \./build/RunlineAdmin\.deb' "$readme")
    install_package() {
        local words
        if [ "$1" != apt ]; then
            dpkg -i "$PACKAGE" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i ($1) failed"; }
            return
        fi
        read -ra words <<< "${readme_install#    sudo }"
        [ "${words[0]:-}" = apt ] || { fail "README gives no apt command to install the package"; return; }
        words=("${words[@]/#.\/build\/RunlineAdmin.deb/$(realpath "$PACKAGE")}")
        DEBIAN_FRONTEND=noninteractive apt-get "${words[@]:1}" -y > "$work/dpkg.log" 2>&1 ||
            { cat "$work/dpkg.log"; fail "README's '${readme_install#    }' failed"; }
    }
    contents() {
        (cd -P "$1" && find . -mindepth 1 -printf '%y %m %u %g %s %p\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum)
    }
    elsewhere="$work/elsewhere/Runline Administrator"
    mkdir -p "$work/elsewhere"
    while read -r before mode owner group expect <&3; do
        row="$before over $mode $owner $group"
        case $before in purge|recipe) gone=--purge ;; remove) gone=--remove ;; *) gone= ;; esac
        if [ -n "$gone" ]; then
            dpkg "$gone" "$NAME" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "$row: dpkg $gone failed"; }
        fi
        rm -rf "$ALL_USERS" "$elsewhere"
        if [ "$before" = recipe ]; then
            [ -n "$had_group" ] || groupdel "$GROUP"
            earlier_recipe
        elif [ "$mode" = link ]; then
            install -d -m 2775 -o "$owner" -g "$group" "$elsewhere"
            ln -s "$elsewhere" "$ALL_USERS"
        else
            install -d -m "0$mode" -o "$owner" -g "$group" "$ALL_USERS"
        fi
        printf 'Head Office,ftp://ftp.example.com/runline,ACTIVE,runline,s3cr\xe9t\r\n' > "$ALL_USERS/RunlineSites.ini"
        printf 'InternetProxyUsername=proxy\r\nInternetProxyPassword=X9#q\r\n' > "$ALL_USERS/RunlineAdmin.ini"
        printf '13/12/2026 09:00:00    Reading Sites File\r\n' > "$ALL_USERS/Runline Administrator.log"
        chown "root:$(stat -L -c %G "$ALL_USERS")" "$ALL_USERS"/*
        chmod 0664 "$ALL_USERS"/*
        folder_before=$(stat -c '%F %a %U %G' "$ALL_USERS")
        target_before=$(stat -L -c '%F %a %U %G' "$ALL_USERS")
        contents_before=$(contents "$ALL_USERS")

        install_package "$before"
        folder=$(stat -c '%F %a %U %G' "$ALL_USERS")
        said=$(grep -c "closed $ALL_USERS to accounts outside the group $GROUP" "$work/dpkg.log")
        if [ "$expect" = closed ]; then
            [ "$folder" = "directory 2770 root $GROUP" ] || fail "$row: the install left the folder '$folder'"
            [ "$said" = 1 ] || fail "$row: the install's output does not say it closed the folder: $(cat "$work/dpkg.log")"
        else
            [ "$folder" = "$folder_before" ] || fail "$row: the install changed the folder to '$folder'"
            [ "$(stat -L -c '%F %a %U %G' "$ALL_USERS")" = "$target_before" ] ||
                fail "$row: the install changed the folder the link points to to '$(stat -L -c '%F %a %U %G' "$ALL_USERS")'"
            [ "$said" = 0 ] || fail "$row: the install says it closed a folder it left as it was"
        fi
        [ "$(contents "$ALL_USERS")" = "$contents_before" ] || fail "$row: the install changed the files in the folder"
        if [ "$expect" = closed ]; then
            as "$MEMBER" nogroup cat "$ALL_USERS"/* >/dev/null || fail "$row: a member cannot read the files"
            as "$MEMBER" nogroup sh -c 'echo appended >> "$1/Runline Administrator.log" && echo new > "$1/new.txt"' - "$ALL_USERS" ||
                fail "$row: a member cannot write in the folder"
            as nobody nogroup ls "$ALL_USERS" >/dev/null 2>&1 && fail "$row: an account outside the group lists the folder"
            for file in "$ALL_USERS"/*; do
                as nobody nogroup cat "$file" >/dev/null 2>&1 && fail "$row: an account outside the group reads $file"
            done
        fi
    done 3<<ROWS
upgrade 2775 root $GROUP closed
upgrade 2775 root root kept
upgrade 2755 root $GROUP kept
upgrade 2775 $MEMBER $GROUP kept
upgrade 775 root $GROUP kept
apt 2775 root $GROUP closed
purge 2775 root $GROUP closed
remove 2775 root $GROUP closed
recipe 2775 root $GROUP closed
purge link root $GROUP kept
purge 2750 root $GROUP kept
purge 2775 $MEMBER $GROUP kept
ROWS
    echo kept > "$ALL_USERS/survives.txt"

    # README's recipe on a machine without the group: it makes the group and the folder.
    groupdel "$RECIPE_GROUP" 2>/dev/null
    made_recipe_group=yes
    sharing_recipe "$RECIPE_GROUP" "$work/recipe/Quillmere/Runline Administrator" >"$work/recipe.log" 2>&1 ||
        fail "README's sharing recipe failed where there is no group: $(cat "$work/recipe.log")"
    id -nG "$MEMBER" | grep -qw "$RECIPE_GROUP" || fail "README's sharing recipe did not put the account in a group it made"
    [ "$(stat -c '%a %U %G' "$work/recipe/Quillmere/Runline Administrator" 2>&1)" = "2770 root $RECIPE_GROUP" ] ||
        fail "README's sharing recipe made the folder '$(stat -c '%a %U %G' "$work/recipe/Quillmere/Runline Administrator" 2>&1)'"
fi

# Removed and purged, the package's files go; the all-users data stay.
dpkg -r "$NAME" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
dpkg --purge "$NAME" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge failed"; }
for gone in /usr/bin/RunlineAdmin "$PROGRAM_FOLDER" "/usr/share/applications/$NAME.desktop"; do
    [ -e "$gone" ] || [ -L "$gone" ] && fail "$gone is still there after the purge"
done
[ -s "$admin/RunlineAdmin.ini" ] && [ -s "$admin/AC000000.def" ] || fail "the all-users data went with the package"
[ -n "$had_all_users" ] || [ -s "$ALL_USERS/survives.txt" ] || fail "the all-users folder's files went with the package"

[ "$failures" -eq 0 ] || exit 1
echo "runline-admin: packaged, installed, started, purged"

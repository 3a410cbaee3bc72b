#!/bin/bash
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The bash completion as a user meets it: options from the host's own --help (Qt's own,
# which only --help-all lists, left out), folders after --skin-root, files after --junit,
# the levels the host takes after --level and its locales after --lang. Arguments: the
# host, its completion file.
set -eu
host=$1
source "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/skin"
: >"$work/report.xml"
complete_line() { # the words of a command line, the last being completed
    COMP_WORDS=("$host" "$@")
    COMP_CWORD=$#
    _lumo_host
    printf '%s\n' "${COMPREPLY[@]}"
}
fail() { echo "completion: $*" >&2; exit 1; }

[ "$(complete_line --ju)" = --junit ] || fail "--ju gave: $(complete_line --ju)"
[ "$(complete_line --skin-r)" = --skin-root ] || fail "--skin-r gave: $(complete_line --skin-r)"
[ "$(complete_line --no-s)" = --no-sandbox ] || fail "--no-s gave: $(complete_line --no-s)"
[ "$(complete_line --validate --li)" = --list ] || fail "--li gave: $(complete_line --validate --li)"
# The manual page's hidden option is the build's, not a user's.
[ -z "$(complete_line --validate --list --rof)" ] || fail "--rof gave: $(complete_line --validate --list --rof)"
offered=$(complete_line --)
long_options() { "$host" "$1" | sed -n 's/^  \(-[^ ,<]*, \)\{0,1\}\(--[^ <]*\).*/\2/p'; }
for option in $(long_options --help); do
    printf '%s\n' "$offered" | grep -qx -- "$option" || fail "$option is not offered"
done
qt_options=$(long_options --help-all | grep -vxF -e "$(long_options --help)")
[ -n "$qt_options" ] || fail "--help-all lists no option that --help does not"
for option in $qt_options; do
    if printf '%s\n' "$offered" | grep -qx -- "$option"; then fail "Qt's own $option is offered"; fi
done
# Every level offered is one the host takes, and the next is not.
levels=$(complete_line --level '')
[ "$(echo $levels)" = "1 2 3" ] || fail "--level gave: $levels"
validate_status() { status=0; "$host" --validate --level "$1" "$work/none.so" >/dev/null 2>&1 || status=$?; echo "$status"; }
for level in $levels; do
    [ "$(validate_status "$level")" = 1 ] || fail "the host does not take the offered level $level"
done
[ "$(validate_status 4)" = 2 ] || fail "the host takes level 4, which is not offered"
[ "$(complete_line --level 3)" = 3 ] || fail "--level 3 gave: $(complete_line --level 3)"
# The locales: the source language and one for each of the host's own translations.
[ "$(complete_line --lang '' | sort | tr '\n' ' ')" = "de en " ] || fail "--lang gave: $(complete_line --lang '')"
[ "$(complete_line --lang d)" = de ] || fail "--lang d gave: $(complete_line --lang d)"
[ "$(complete_line --skin-root "$work/")" = "$work/skin" ] || fail "--skin-root gave: $(complete_line --skin-root "$work/")"
[ "$(complete_line --junit "$work/r")" = "$work/report.xml" ] || fail "--junit gave: $(complete_line --junit "$work/r")"

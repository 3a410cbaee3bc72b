#!/bin/bash
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The bash completion as a user meets it: options from the host's own --help-all, folders
# after --skin-root, files after --junit. Arguments: the host, its completion file.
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
for option in $("$host" --help-all | sed -n 's/^  \(-[^ ,<]*, \)\{0,1\}\(--[^ <]*\).*/\2/p'); do
    printf '%s\n' "$offered" | grep -qx -- "$option" || fail "$option is not offered"
done
[ "$(complete_line --skin-root "$work/")" = "$work/skin" ] || fail "--skin-root gave: $(complete_line --skin-root "$work/")"
[ "$(complete_line --junit "$work/r")" = "$work/report.xml" ] || fail "--junit gave: $(complete_line --junit "$work/r")"

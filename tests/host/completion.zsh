#!/bin/zsh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The zsh completion function on the host's own --help: the option forms it hands to
# zsh's _arguments, one for each option of --help (Qt's own, which only --help-all lists,
# left out), folders after --skin-root, files after --junit, the levels after --level and
# the host's locales after --lang, plug-in files and folders as arguments.
# Arguments: the host, its completion file.
emulate -L zsh
setopt err_exit no_unset
host=$1 completion=$2
fail() { print -r -- "zsh completion: $*" >&2; exit 1 }

# zsh's own _arguments, which completes from the option forms, is recorded instead.
forms=()
_arguments() { forms=("$@") }
words=("$host" '')
complete() { source "$completion" }
complete
(( ${#forms} > 1 )) || fail "no option form was given"
[[ ${forms[1]} == -s ]] || fail "single-letter options are not taken together: ${forms[1]}"
[[ ${forms[-1]} == '*:plug-in file or folder:_files' ]] || fail "the arguments are not plug-in files: ${forms[-1]}"

form_of() { # the option form of option $1
    local form
    for form in $forms; do
        [[ $form == "$1"'['* || $form == "$1"'=['* ]] && { print -r -- "$form"; return 0 }
    done
    return 1
}
long_options() { "$host" "$1" | sed -n 's/^  \(-[^ ,<]*, \)\{0,1\}\(--[^ <]*\).*/\2/p' }
help_options=(${(f)"$(long_options --help)"})
for option in $help_options; do
    form_of "$option" >/dev/null || fail "$option is not offered"
done
form_of -h >/dev/null || fail "-h is not offered"
qt_options=(${(f)"$(long_options --help-all)"})
qt_options=(${qt_options:|help_options})
(( ${#qt_options} > 0 )) || fail "--help-all lists no option that --help does not"
for option in $qt_options; do
    if form_of "$option" >/dev/null; then fail "Qt's own $option is offered"; fi
done

expect() { # option, the end of its option form
    local form
    form=$(form_of "$1") || fail "$1 is not offered"
    [[ $form == *"$2" ]] || fail "$1 completes with $form, not ...$2"
}
expect --skin-root ':DIR:_files -/'
expect --junit ':FILE:_files'
expect --cache ':FILE:_files'
expect --level ':LEVEL:(1 2 3)'
expect --lang ':LOCALE:(en de)'
expect --json '[Print one JSON document.]'
# An option that takes a value is written with it, one that takes none without.
[[ $(form_of --jobs) == --jobs=\[* ]] || fail "--jobs takes no value: $(form_of --jobs)"
[[ $(form_of --json) != *=* ]] || fail "--json takes a value: $(form_of --json)"

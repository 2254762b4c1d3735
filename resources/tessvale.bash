# bash completion for tessvale                                     -*- shell-script -*-

_tessvale() {
    local cur prev words cword
    _init_completion || return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-h --help -v --version' -- "$cur"))
        return
    fi
    # One map, so nothing more once a file is named.
    local word
    for word in "${words[@]:1:cword-1}"; do
        [[ $word != -* ]] && return
    done
    _filedir gat
} &&
    complete -F _tessvale tessvale

# bash completion for tessvale                                     -*- shell-script -*-

_tessvale() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-h --help -v --version' -- "$cur"))
        return
    fi
    # One map, so nothing more once a file is named.
    local word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [[ $word != -* ]] && COMPREPLY=() && return
    done
    COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[gG][aA][tT]' -- "$cur"))
    compopt -o filenames 2>/dev/null
}
complete -F _tessvale tessvale

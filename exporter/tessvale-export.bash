# bash completion for tessvale-export                              -*- shell-script -*-

_tessvale_export() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
        -f | --format)
            COMPREPLY=($(compgen -W 'png bmp jpeg jpg' -- "$cur"))
            return
            ;;
        -o | --output)
            COMPREPLY=($(compgen -d -- "$cur"))
            compopt -o filenames 2>/dev/null
            return
            ;;
        -z | --zoom | -j | --jobs | --open-color | --barrier-color)
            COMPREPLY=()
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-f --format -z --zoom --open-color --barrier-color --types
            --whole-palette --heights -o --output -j --jobs -r --recursive -q --quiet --info --json
            --no-clobber --dry-run -h --help --help-all -v --version' -- "$cur"))
        return
    fi
    # Maps and the folders that hold them.
    COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[gG][aA][tT]' -- "$cur"))
    compopt -o filenames 2>/dev/null
}
complete -F _tessvale_export tessvale-export

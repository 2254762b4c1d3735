# bash completion for tessvale-export                              -*- shell-script -*-

_tessvale_export() {
    local cur prev words cword split
    # -s splits --option=value, so that the value is completed as after --option.
    _init_completion -s || return

    case $prev in
        -f | --format)
            COMPREPLY=($(compgen -W 'png bmp jpeg jpg' -- "$cur"))
            return
            ;;
        -o | --output)
            # With --diff and two maps, the picture's own file name may follow too.
            if [[ " ${words[*]} " == *" --diff "* ]]; then
                _filedir
            else
                _filedir -d
            fi
            return
            ;;
        -z | --zoom | -j | --jobs | --open-color | --barrier-color | --thumbnail | --max-cells | \
            --min-region)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-f --format -z --zoom --open-color --barrier-color --types
            --whole-palette --heights -o --output -j --jobs -r --recursive -q --quiet --info --json
            --check --strict --min-region --no-clobber --dry-run --thumbnail --diff --max-cells
            -h --help --help-all -v --version' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    # Maps, and the folders that hold them.
    _filedir gat
} &&
    complete -F _tessvale_export tessvale-export

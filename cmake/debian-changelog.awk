# Writes NEWS.md as a Debian changelog, the form Debian's tools read a native package's
# changelog in: an entry a release, in the order NEWS.md lists them (newest first).
#   awk -v package=tessvale -v maintainer='Name <address>' -f debian-changelog.awk NEWS.md

function close_entry(  command, stamp) {
    if (version == "") return
    command = "date -u -R -d " date
    command | getline stamp
    close(command)
    printf "\n -- %s  %s\n", maintainer, stamp
}

# One item, wrapped to 78 columns as Debian's tools wrap them.
function print_item(text,  words, count, i, line) {
    count = split(text, words, /[ \t]+/)
    line = "  *"
    for (i = 1; i <= count; i++) {
        if (length(line " " words[i]) > 78 && line != "  *") {
            print line
            line = "   "
        }
        line = line " " words[i]
    }
    print line
}

/^## [^ ]+ \([0-9]+-[0-9]+-[0-9]+\)$/ {
    close_entry()
    if (version != "") print ""
    version = $2
    date = substr($3, 2, 10)
    printf "%s (%s) unstable; urgency=medium\n\n", package, version
    next
}
version != "" && /^- / { print_item(substr($0, 3)); next }
version != "" && /^  +[^ ]/ {
    print FILENAME ": an item goes on one line: " $0 > "/dev/stderr"
    failed = 1
    exit 1
}

END {
    if (failed) exit 1
    if (version == "") {
        print FILENAME ": no release (## VERSION (YYYY-MM-DD))" > "/dev/stderr"
        exit 1
    }
    close_entry()
}

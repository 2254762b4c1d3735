/*
 * Turns tessvale-export's arguments into a CommandLine. Every option and the positional paths are
 * given to a QCommandLineParser, the arguments are parsed, and then each value is checked and
 * copied into ExportOptions in a fixed order. The first problem found ends the parse with a
 * UsageError whose message names the bad value or the clashing options, so the caller sees one
 * error at a time. Version and help are looked at before any value is checked, so they still print
 * on an otherwise wrong command line. The paths keep the exact bytes they were given as.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <limits>
#include <utility>

namespace tessvale {
namespace {

// The help line for --zoom writes "1 to 16" as plain text, while the error message takes this
// constant, so both have to change together.
constexpr int kMaxZoom = 16;
// The largest SIZE --thumbnail accepts, in pixels a side; the smallest is 1.
constexpr int kMaxThumbnail = 4096;

// The arguments come as Latin-1 (ParseCommandLine), one character a byte, so a name that is
// not UTF-8 reaches the file system as it was typed.
std::string LocalPath(const QString& path) {
    // Every character came from one byte through fromLatin1, so toLatin1 gives back exactly those
    // bytes.
    return path.toLatin1().toStdString();
}

// An argument as a person reads it, in a message.
QString Shown(const QString& argument) {
    // The same bytes read as UTF-8, so a name typed in UTF-8 shows as its own characters and not
    // as one character a byte.
    return QString::fromUtf8(argument.toLatin1());
}

// RRGGBB, as a web colour is written, to the editor's 0x00BBGGRR.
bool ParseColor(const QString& text, TColor& color) {
    // Exactly six hex digits, anchored at both ends: a leading '#', a 0x prefix or a three-digit
    // form does not match.
    static const QRegularExpression hex("^[0-9A-Fa-f]{6}$");
    if (!hex.match(text).hasMatch()) {
        return false;
    }
    // Six hex digits fit in 24 bits, so toUInt cannot fail here and the top byte is 0.
    const TColor rgb = text.toUInt(nullptr, 16);
    // Swaps the outer bytes and keeps the middle one: FF8000 gives rgb 0xFF8000; red 0xFF moves to
    // the low byte, green 0x80 stays and blue 0x00 moves up, so the result is 0x0080FF.
    color = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

// Accepts a base-10 whole number from least to most, both ends included; a non-number, an int
// overflow or an out-of-range value returns false and leaves value untouched.
bool ParseCount(const QString& text, int least, int most, int& value) {
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < least || number > most) {
        return false;
    }
    value = number;
    return true;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments, int defaultJobs) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes the picture of each .gat map, as the Tessvale editor draws it, to NAME.png, "
        "NAME.bmp or NAME.jpg beside the map or in the output folder. An existing picture "
        "is replaced whole; a map that fails is reported and the others go on. With --info "
        "it says what each map holds instead, and with --thumbnail SIZE IN OUT it writes the "
        "small picture of one map that file managers show.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // The last string is the default that parser.value returns when the option is absent, which is
    // why format, zoom and both colours are always checked below.
    const QCommandLineOption format(
        {"f", "format"}, "Picture format: png, bmp, or jpeg (also jpg), in any case (default png).",
        "format", "png");
    const QCommandLineOption zoom({"z", "zoom"}, "Pixels a cell, 1 to 16 (default 1).", "N", "1");
    const QCommandLineOption openColor(
        "open-color", "Colour of open cells (with --types, of type 0; default FFFFFF).", "RRGGBB",
        "FFFFFF");
    const QCommandLineOption barrierColor("barrier-color",
                                          "Colour of barrier cells, of type 1 (default 646464).",
                                          "RRGGBB", "646464");
    const QCommandLineOption types(
        "types",
        "Draw each cell in the colour of its type, as the editor's cell-types view does: 0 and 1 "
        "in the open and barrier colours, 2: 8FBC8F, 3: 4A86E8 (water), 4: B4A7D6, 5: E69138 "
        "(cliff, gap), 6: C27BA0, any other value: FF00FF. A PNG is then 4-bit indexed, its "
        "palette the colours of the types present.");
    const QCommandLineOption wholePalette(
        "whole-palette",
        "With --types, give a PNG all eight colours, in the order above, whatever types the map "
        "holds.");
    const QCommandLineOption heights(
        "heights",
        "Draw the shaded relief of the cells' corner heights, as the editor's heights view does, "
        "with walls, water and cliffs over it. A PNG is then 24-bit truecolour.");
    // Output and jobs have no default, so their values are read only when isSet says they were
    // given.
    const QCommandLineOption output(
        {"o", "output"},
        "Folder for the pictures (default: beside each map); with -r, the folder tree of the maps "
        "is kept under it.",
        "DIR");
    const QCommandLineOption jobs({"j", "jobs"},
                                  QString("Maps worked on at once (default: the number of cores, "
                                          "%1).")
                                      .arg(defaultJobs),
                                  "N");
    const QCommandLineOption recursive({"r", "recursive"},
                                       "Take the *.gat files of the folders' subfolders too.");
    const QCommandLineOption quiet({"q", "quiet"}, "Print nothing but errors.");
    const QCommandLineOption info(
        "info",
        "Export nothing; print a line per map: its path, header bytes, size, the cells a short "
        "file holds, the number of cells of each type and of barriers.");
    const QCommandLineOption json(
        "json",
        "With --info, --check or --diff, one JSON object a line, a map that fails included.");
    const QCommandLineOption diff(
        "diff",
        "Export nothing; compare two maps OLD NEW (or the maps of the same path in two "
        "folders) cell by cell, type and heights, and print a line a changed region. With -o, "
        "also a picture of the new map with the changed cells marked. Exit status 0 when "
        "the maps are the same, 1 when they differ, 2 on trouble.");
    // Has a default, so it is parsed and checked even when --max-cells is not given.
    const QCommandLineOption maxCells(
        "max-cells", "With --diff --json, list at most N changed cells (default 10000).", "N",
        "10000");
    const QCommandLineOption check(
        "check",
        "Export nothing; check each map by the servers' rules and print a line a finding: "
        "NAME: level kind at x,y: detail, in the servers' coordinates (x the column, y the row "
        "from the bottom). Errors: unknown-type, too-large; warnings: pocket, corner-only, "
        "upper-bytes; notes: edge. The exit status is 1 when any map has an error.");
    const QCommandLineOption strict("strict",
                                    "With --check, a warning fails a map as an error does.");
    const QCommandLineOption minRegion(
        "min-region", "With --check, regions of fewer cells than N are pockets (default 10).", "N",
        "10");
    const QCommandLineOption noClobber(
        "no-clobber", "Keep pictures that are already there; their maps count as skipped.");
    const QCommandLineOption dryRun("dry-run",
                                    "Write nothing; print the name of each picture that would be "
                                    "written.");
    const QCommandLineOption thumbnail(
        "thumbnail",
        "Write the thumbnail of one map, as file managers ask for it: tessvale-export "
        "--thumbnail SIZE IN OUT writes the map IN as a PNG of at most SIZE x SIZE pixels to "
        "OUT, in the colours of the cell types; where a pixel stands for many cells, it shows "
        "the class most of them have.",
        "SIZE");
    // Only options added here are known; any other option makes parse fail with the parser's own
    // error text.
    parser.addOptions({format, zoom,  openColor, barrierColor, types,     wholePalette, heights,
                       output, jobs,  recursive, quiet,        info,      json,         noClobber,
                       dryRun, check, strict,    minRegion,    thumbnail, diff,         maxCells});
    parser.addPositionalArgument(
        "PATH", "A .gat map, or a folder standing for the *.gat files directly inside it.",
        "PATH...");

    CommandLine result;
    // Taken before parsing, so it is filled whatever action the parse ends in.
    result.helpText = parser.helpText();
    // Sets the action and the message and returns a copy of result, so each check can end the
    // parse with a single return.
    const auto usageError = [&result](const QString& message) {
        result.action = CommandLine::Action::UsageError;
        result.error = message;
        return result;
    };
    // Unknown options, a missing option value and the like fail here; the parser's message is
    // shown as UTF-8, like the arguments it quotes.
    if (!parser.parse(arguments)) {
        return usageError(Shown(parser.errorText()));
    }
    // Checked before help, so with both options given the version wins.
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::ShowVersion;
        return result;
    }
    // Both --help and --help-all show the same help.
    if (parser.isSet(help) || parser.isSet("help-all")) {
        result.action = CommandLine::Action::ShowHelp;
        return result;
    }

    ExportOptions& options = result.options;
    // Lower-cased so that PNG, Png and png all match; the error message still quotes the value as
    // it was typed.
    const QString formatName = parser.value(format).toLower();
    if (formatName == "png") {
        options.format = ExportFormat::Png;
    } else if (formatName == "bmp") {
        options.format = ExportFormat::Bmp;
    } else if (formatName == "jpeg" || formatName == "jpg") {
        options.format = ExportFormat::Jpeg;
    } else {
        return usageError(QString("Unknown format '%1': choose png, bmp, jpeg or jpg.")
                              .arg(Shown(parser.value(format))));
    }
    if (!ParseCount(parser.value(zoom), 1, kMaxZoom, options.zoom)) {
        return usageError(QString("The zoom must be a whole number from 1 to %1, not '%2'.")
                              .arg(kMaxZoom)
                              .arg(Shown(parser.value(zoom))));
    }
    if (!ParseColor(parser.value(openColor), options.openColor)) {
        return usageError(QString("The open colour must be six hex digits RRGGBB, not '%1'.")
                              .arg(Shown(parser.value(openColor))));
    }
    if (!ParseColor(parser.value(barrierColor), options.barrierColor)) {
        return usageError(QString("The barrier colour must be six hex digits RRGGBB, not '%1'.")
                              .arg(Shown(parser.value(barrierColor))));
    }
    // Set before the check, so an absent -j leaves defaultJobs in place; ParseCount writes only a
    // valid number.
    options.jobs = defaultJobs;
    if (parser.isSet(jobs) &&
        !ParseCount(parser.value(jobs), 1, std::numeric_limits<int>::max(), options.jobs)) {
        return usageError(
            QString("The number of jobs must be a whole number of at least 1, not '%1'.")
                .arg(Shown(parser.value(jobs))));
    }
    // An empty outputFolder is what the --check test below reads as "no -o", so an empty value is
    // refused instead of silently meaning none.
    if (parser.isSet(output)) {
        if (parser.value(output).isEmpty()) {
            return usageError("The output folder's name is empty.");
        }
        options.outputFolder = LocalPath(parser.value(output));
    }
    options.recursive = parser.isSet(recursive);
    options.quiet = parser.isSet(quiet);
    options.info = parser.isSet(info);
    options.json = parser.isSet(json);
    options.noClobber = parser.isSet(noClobber);
    options.dryRun = parser.isSet(dryRun);
    options.types = parser.isSet(types);
    options.wholePalette = parser.isSet(wholePalette);
    options.diff = parser.isSet(diff);
    options.check = parser.isSet(check);
    options.strict = parser.isSet(strict);
    // One mode a run: an export, or --info, --check, --diff or --thumbnail alone.
    {
        // Modes are gathered in this fixed order and only the first two are named: --diff --check
        // --info gives "--info and --check do not go together".
        QStringList modes;
        for (const auto& [set, name] :
             {std::pair{options.info, "--info"}, std::pair{options.check, "--check"},
              std::pair{options.diff, "--diff"},
              std::pair{parser.isSet(thumbnail), "--thumbnail"}}) {
            if (set) {
                modes << name;
            }
        }
        if (modes.size() > 1) {
            return usageError(QString("%1 and %2 do not go together.").arg(modes[0], modes[1]));
        }
    }
    // The default 10000 is parsed when the option is absent, so maxCells is always valid past this
    // point; 0 is allowed.
    if (!ParseCount(parser.value(maxCells), 0, std::numeric_limits<int>::max(), options.maxCells)) {
        return usageError(
            QString("The number of cells must be a whole number of at least 0, not '%1'.")
                .arg(Shown(parser.value(maxCells))));
    }
    if (parser.isSet(maxCells) && !(options.diff && options.json)) {
        return usageError("--max-cells goes with --diff --json.");
    }
    // Parsed only when given, so leastRegion otherwise keeps its ExportOptions default; a bad
    // value is reported before the rule that --min-region needs --check.
    if (parser.isSet(minRegion) &&
        !ParseCount(parser.value(minRegion), 1, std::numeric_limits<int>::max(),
                    options.leastRegion)) {
        return usageError(
            QString("The least region must be a whole number of at least 1, not '%1'.")
                .arg(Shown(parser.value(minRegion))));
    }
    if (options.json && !options.info && !options.check && !options.diff) {
        return usageError("--json goes with --info, --check or --diff.");
    }
    // When both are given without --check, the message names --strict.
    if ((options.strict || parser.isSet(minRegion)) && !options.check) {
        return usageError(
            QString("%1 goes with --check.").arg(options.strict ? "--strict" : "--min-region"));
    }
    options.heights = parser.isSet(heights);
    if (options.types && options.heights) {
        return usageError("--types and --heights are two pictures: choose one.");
    }
    // Each conflict check names the first offender in its own ternary order: --check --types
    // --dry-run names --dry-run.
    if (options.check && (options.noClobber || options.dryRun || options.types || options.heights ||
                          !options.outputFolder.empty())) {
        return usageError(QString("%1 goes with an export, not with --check.")
                              .arg(options.dryRun      ? "--dry-run"
                                   : options.noClobber ? "--no-clobber"
                                   : options.types     ? "--types"
                                   : options.heights   ? "--heights"
                                                       : "--output"));
    }
    // --types and -o are not refused here, so they may go with --diff.
    if (options.diff && (options.noClobber || options.dryRun || options.heights)) {
        return usageError(QString("%1 goes with an export, not with --diff.")
                              .arg(options.noClobber ? "--no-clobber"
                                   : options.dryRun  ? "--dry-run"
                                                     : "--heights"));
    }
    // Only the picture kinds are refused here; the mode block above already keeps --thumbnail
    // apart from --info, --check and --diff.
    if (parser.isSet(thumbnail) && (options.types || options.heights)) {
        return usageError(QString("%1 goes with an export, not with --thumbnail.")
                              .arg(options.types ? "--types" : "--heights"));
    }
    if (options.wholePalette && !options.types) {
        return usageError("--whole-palette goes with --types.");
    }
    if (options.info && (options.noClobber || options.dryRun || options.types || options.heights)) {
        return usageError(QString("%1 goes with an export, not with --info.")
                              .arg(options.dryRun      ? "--dry-run"
                                   : options.noClobber ? "--no-clobber"
                                   : options.types     ? "--types"
                                                       : "--heights"));
    }
    // The size is checked before the number of paths, so a bad SIZE is the one reported.
    if (parser.isSet(thumbnail)) {
        if (!ParseCount(parser.value(thumbnail), 1, kMaxThumbnail, options.thumbnailSize)) {
            return usageError(
                QString("The thumbnail's size must be a whole number from 1 to %1, not '%2'.")
                    .arg(kMaxThumbnail)
                    .arg(Shown(parser.value(thumbnail))));
        }
        // IN and OUT are both positional, and both are added to paths below, in that order.
        if (parser.positionalArguments().size() != 2) {
            return usageError("--thumbnail takes one map and the picture to write: SIZE IN OUT.");
        }
    }
    // An empty path is refused as soon as it is met, before the count of paths is looked at.
    for (const QString& path : parser.positionalArguments()) {
        if (path.isEmpty()) {
            return usageError("A map's path is empty.");
        }
        options.paths.push_back(LocalPath(path));
    }
    if (options.paths.empty()) {
        return usageError("No map or folder given.");
    }
    // Each of the two may be a map or a folder; PairMaps works out which.
    if (options.diff && options.paths.size() != 2) {
        return usageError("--diff compares two maps or two folders: OLD NEW.");
    }
    // The action is still Run, its default.
    return result;
}

}  // namespace tessvale

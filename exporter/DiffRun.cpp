/*
 * Runs --diff: PairMaps yields the pairs, worker threads claim them through a shared atomic
 * counter and each runs a PairJob that reads both maps, compares them, formats the lines and may
 * write a picture. Each result goes into a PairBoard slot by pair index, and the calling thread
 * takes the slots strictly in index order, so the printed order does not depend on which job
 * finishes first. A stop flag on the console ends both the claiming and the printing loop. The
 * exit status comes from the counts of differing and failed pairs.
 */
#include "DiffRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "DiffPairs.h"
#include "DiffPicture.h"
#include "DiffReport.h"
#include "ErrorText.h"
#include "FileIo.h"
#include "OutputFolder.h"
#include "ProgressBar.h"
#include "ShownText.h"
#include "StateColours.h"
#include "compare/ComparedCells.h"
#include "compare/MapComparison.h"

namespace tessvale {
namespace {

namespace fs = std::filesystem;

// Failed outranks Differ in the exit status; a map found on one side only counts as Differ.
enum class Outcome { Same, Differ, Failed };

struct PairResult {
    Outcome outcome = Outcome::Same;
    std::vector<std::string> lines;   // for standard output
    std::vector<std::string> errors;  // for standard error
};

// Results as the jobs finish them, taken in the order of the pairs.
class PairBoard {
public:
    // One empty slot per pair, filled exactly once by the job that claimed that index.
    explicit PairBoard(std::size_t count) : results_(count) {}

    void put(std::size_t index, PairResult result) {
        {
            const std::lock_guard lock(mutex_);
            results_[index] = std::move(result);
        }
        changed_.notify_all();
    }

    std::optional<PairResult> take(std::size_t index, std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        // On a timeout the slot is still empty and moving it yields an empty optional, so the
        // caller simply tries again; a taken slot is reset so its moved-from value is not seen as
        // a result.
        changed_.wait_for(lock, wait, [&] { return results_[index].has_value(); });
        std::optional<PairResult> result = std::move(results_[index]);
        results_[index].reset();
        return result;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<PairResult>> results_;
};

bool IsPictureName(const std::string& path) {
    const std::string lower = QString::fromStdString(path).toLower().toStdString();
    for (const char* suffix : {".png", ".bmp", ".jpg", ".jpeg"}) {
        // Matching is case-insensitive and needs something before the suffix, so a name that is
        // only ".png" is no picture name.
        if (lower.ends_with(suffix) && lower.size() > std::string(suffix).size()) {
            return true;
        }
    }
    return false;
}

// Where the picture of a pair goes: -o names the file itself for one pair of maps when it is
// no folder and ends as a picture does; otherwise it is the folder of NAME.SUFFIX, the new
// map's name, under the pair's folders with -r.
std::string PictureOf(const MapPair& pair, bool onePair, const ExportOptions& options) {
    // An error while testing the folder is ignored, so an unreadable -o path counts as not a
    // folder.
    std::error_code ignored;
    const std::string& output = options.outputFolder;
    if (onePair && !fs::is_directory(output, ignored) && IsPictureName(output)) {
        return output;
    }
    // E.g. the new map "maps/prt.gat" in PNG gives "prt.png" under -o and the pair's folderInTree.
    const std::string name = fs::path(pair.after).stem().string() + "." + SuffixOf(options.format);
    return (fs::path(output) / pair.folderInTree / name).string();
}

class PairJob {
public:
    PairJob(const ExportOptions& options, bool onePair) : options_(options), onePair_(onePair) {}

    PairResult run(const MapPair& pair) {
        PairResult result;
        // A pairing error names the path the pair has, the old one first, on standard error; the
        // JSON object gets the bare message.
        if (!pair.error.empty()) {
            return failed(pair,
                          (pair.before.empty() ? pair.after : pair.before) + ": " + pair.error,
                          pair.error);
        }
        // A map on one side only is a difference, not a failure, and is never read.
        if (pair.before.empty() || pair.after.empty()) {
            result.outcome = Outcome::Differ;
            if (options_.json) {
                result.lines.push_back(DiffOnlyJson(pair.before, pair.after));
            } else if (!options_.quiet) {
                result.lines.push_back("Only in " + pair.onlyFolder + ": " + pair.onlyName);
            }
            return result;
        }
        // The old map is read before the new one, and a read error on either ends the pair as
        // failed without comparing.
        ComparedCells sides[2];
        for (int side = 0; side < 2; ++side) {
            const std::string& path = side == 0 ? pair.before : pair.after;
            try {
                sides[side] = reader_.read(path);
            } catch (const std::exception& error) {
                const std::string message = MapErrorText(error, path);
                return failed(pair, path + ": " + message, message);
            }
        }
        const MapComparison comparison(std::move(sides[0]), std::move(sides[1]));
        result.outcome = comparison.equal() ? Outcome::Same : Outcome::Differ;
        if (options_.json) {
            result.lines.push_back(
                DiffJson(pair.before, pair.after, comparison, options_.maxCells));
        } else if (!options_.quiet) {
            result.lines = DiffLines(pair.before, pair.after, comparison);
        }
        // A picture is drawn only with -o and only for maps that differ.
        if (!options_.outputFolder.empty() && !comparison.equal()) {
            const std::string picture = PictureOf(pair, onePair_, options_);
            try {
                writePicture(comparison, pair, picture);
            } catch (const EInOutError& error) {
                result.outcome = Outcome::Failed;
                result.errors.push_back(pair.after + ": " + picture + ": " +
                                        PictureErrorText(error));
            } catch (const std::exception& error) {
                result.outcome = Outcome::Failed;
                result.errors.push_back(pair.after + ": " + PictureErrorText(error));
            }
        }
        return result;
    }

private:
    // error is the full standard-error line with its path; message is the bare text for the JSON
    // object.
    PairResult failed(const MapPair& pair, const std::string& error, const std::string& message) {
        PairResult result;
        result.outcome = Outcome::Failed;
        result.errors.push_back(error);
        if (options_.json) {
            result.lines.push_back(DiffErrorJson(pair.before, pair.after, message));
        }
        return result;
    }

    void writePicture(const MapComparison& comparison, const MapPair& pair,
                      const std::string& path) {
        const StateColours colours =
            options_.types ? CellTypesTable(options_.openColor, options_.barrierColor)
                           : TwoColourTable(options_.openColor, options_.barrierColor);
        const QImage picture = DrawDiffPicture(comparison, options_.zoom, colours);
        // Equality with -o means PictureOf chose the file named by -o itself.
        if (path == options_.outputFolder) {
            // -o named the picture itself.
            WriteDiffPicture(picture, path);
            return;
        }
        // -o itself is the user's to name; as for an export, the folders under it are made and
        // opened without following links.
        std::error_code error;
        fs::create_directories(options_.outputFolder, error);
        if (error) {
            RaiseInOutError(error.value(), options_.outputFolder);
        }
        const OutputFolder folder(options_.outputFolder, pair.folderInTree);
        // Only the file name is passed, as the OutputFolder already stands for the pair's folder
        // under -o.
        WriteDiffPicture(picture, folder.pathOf(fs::path(path).filename().string()));
    }

    const ExportOptions& options_;
    bool onePair_;
    // Each worker builds its own PairJob, so this reader is never shared between threads.
    MapCellsReader reader_;  // its blocks take pair after pair
};

std::string Plural(std::size_t count, const char* word, const char* words) {
    return std::to_string(count) + " " + (count == 1 ? word : words);
}

}  // namespace

int RunDiff(const ExportOptions& options, const Console& console) {
    const auto start = std::chrono::steady_clock::now();
    std::error_code ignored;
    const bool folders =
        fs::is_directory(options.paths[0], ignored) && fs::is_directory(options.paths[1], ignored);
    const std::vector<MapPair> pairs =
        PairMaps(options.paths[0], options.paths[1], options.recursive);
    const auto stopped = [&console] { return console.stop != nullptr && console.stop->load(); };

    PairBoard board(pairs.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // onePair is true unless both given paths are folders, which lets -o name a picture file.
        PairJob job(options, !folders);
        // The stop flag is checked before each claim; fetch_add hands every index to one thread,
        // and an index past the end ends the loop.
        for (std::size_t i; !stopped() && (i = next.fetch_add(1)) < pairs.size();) {
            board.put(i, job.run(pairs[i]));
        }
    };
    // At least one job and no more than there are pairs; with no pairs no thread starts and the
    // inline work() finds nothing to claim.
    const std::size_t jobCount = std::min<std::size_t>(std::max(options.jobs, 1), pairs.size());
    std::vector<std::thread> workers;
    for (std::size_t j = 0; j < jobCount; ++j) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    // Without any thread the whole comparison runs here before printing begins.
    if (workers.empty()) {
        work();
    }

    std::size_t printed = 0, differ = 0, failed = 0;
    const auto report = [&](const PairResult& result) {
        for (const std::string& error : result.errors) {
            std::fprintf(console.err, "%s\n", ShownText(error).c_str());
        }
        for (const std::string& line : result.lines) {
            // JSON lines are printed as they are; lines for people go through ShownText.
            std::fprintf(console.out, "%s\n", (options.json ? line : ShownText(line)).c_str());
        }
        differ += result.outcome == Outcome::Differ ? 1 : 0;
        failed += result.outcome == Outcome::Failed ? 1 : 0;
    };
    while (printed < pairs.size() && !stopped()) {
        if (std::optional<PairResult> result =
                board.take(printed, std::chrono::milliseconds(100))) {
            report(*result);
            ++printed;
        }
    }
    // After a stop each worker finishes the pair it is on and claims no more before joining.
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Results finished before the stop are printed in order up to the first pair with none, and
    // every pair from there counts as not done.
    for (; printed < pairs.size(); ++printed) {
        std::optional<PairResult> result = board.take(printed, {});
        if (!result) {
            break;
        }
        report(*result);
    }
    std::fflush(console.out);
    const bool interrupted = printed < pairs.size();
    // The summary goes to standard error for folder runs unless quiet, and always when the run was
    // stopped.
    if ((folders && !options.quiet) || interrupted) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string summary = Plural(printed, "pair", "pairs") + " compared, " +
                              std::to_string(differ) + " differ, " + std::to_string(failed) +
                              " failed in " + FormatSeconds(seconds);
        if (interrupted) {
            summary += "; stopped, " + std::to_string(pairs.size() - printed) + " not done";
        }
        std::fprintf(console.err, "%s\n", summary.c_str());
    }
    if (interrupted) {
        return kInterruptedStatus;
    }
    // E.g. one failed and three differing pairs give 2; differences alone give 1; all the same
    // gives 0.
    return failed > 0 ? 2 : differ > 0 ? 1 : 0;
}

}  // namespace tessvale

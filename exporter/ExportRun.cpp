#include "ExportRun.h"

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

#include "ErrorText.h"
#include "MapCheck.h"
#include "MapJob.h"
#include "MapList.h"
#include "OutputPlan.h"
#include "ProgressBar.h"
#include "ShownText.h"
#include "StandardOutput.h"

namespace tessvale {
namespace {

// Results as the jobs finish them, handed to the printing thread in any order.
class ResultBoard {
public:
    explicit ResultBoard(std::size_t count) : results_(count) {}

    void put(std::size_t index, MapResult result) {
        {
            const std::lock_guard lock(mutex_);
            results_[index] = std::move(result);
            ++finished_;
        }
        changed_.notify_one();
    }

    // Waits until the result at index is there, or wait has passed (for the progress bar
    // and for a stop). Returns it when it is there.
    std::optional<MapResult> take(std::size_t index, std::size_t& finished,
                                  std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, wait, [&] { return results_[index].has_value(); });
        finished = finished_;
        if (!results_[index]) {
            return std::nullopt;
        }
        std::optional<MapResult> result = std::move(results_[index]);
        results_[index].reset();
        return result;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<MapResult>> results_;
    std::size_t finished_ = 0;
};

std::string Plural(std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The output folder is made when it is missing, as mkdir -p would; a dry run only looks.
bool MakeOutputFolder(const std::string& folder, bool make, const Console& console) {
    std::error_code error;
    std::string message;
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error)) {
        message = "not a folder";
    } else if (make && !std::filesystem::create_directories(folder, error) && error) {
        message = InOutErrorText(error.value(), folder);
    }
    if (message.empty()) {
        return true;
    }
    std::fprintf(console.err, "tessvale-export: -o %s: %s\n", ShownText(folder).c_str(),
                 message.c_str());
    return false;
}

}  // namespace

int RunExport(const ExportOptions& options, const Console& console) {
    const auto start = std::chrono::steady_clock::now();
    if (!options.info && !options.outputFolder.empty() &&
        !MakeOutputFolder(options.outputFolder, !options.dryRun, console)) {
        return 1;
    }
    const std::vector<PlannedMap> plan =
        PlanOutputs(ListMaps(options.paths, options.recursive), options);

    const auto stopped = [&console] { return console.stop != nullptr && console.stop->load(); };
    ResultBoard board(plan.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        const auto runAll = [&](auto& job) {
            for (std::size_t i; !stopped() && (i = next.fetch_add(1)) < plan.size();) {
                board.put(i, job.run(plan[i]));
            }
        };
        if (options.check) {
            MapCheck check(options);
            runAll(check);
        } else {
            MapJob job(options);
            runAll(job);
        }
    };
    const std::size_t jobCount = std::min<std::size_t>(std::max(options.jobs, 1), plan.size());
    std::vector<std::thread> workers;
    for (std::size_t j = 0; j < jobCount; ++j) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the system has no more threads for us; the ones started do the work
        }
    }
    if (workers.empty()) {
        work();  // not even one thread: the whole run on this one, then the printing
    }

    std::optional<ProgressBar> bar;
    if (console.progress && !options.quiet) {
        bar.emplace(console.err, plan.size(), console.escapes);
        bar->show(0, true);
    }
    std::size_t failed = 0, skipped = 0, failedCheck = 0;
    const auto print = [&](std::FILE* stream, const std::string& text, bool forPeople) {
        if (bar) {
            bar->clear();  // out may be the same terminal
        }
        if (stream == console.err) {
            // Lines on both come in the run's order, also where out is a pipe and err is not.
            FlushOutput(console.out);
        }
        WriteOutput(stream, (forPeople ? ShownText(text) : text) + "\n");
    };
    const auto report = [&](const MapResult& result) {
        skipped += result.skipped ? 1 : 0;
        failedCheck += result.checkFailed ? 1 : 0;
        if (!result.warning.empty()) {
            print(console.err, result.warning, true);
        }
        if (!result.error.empty()) {
            ++failed;
            print(console.err, result.error, true);
        }
        if (!result.info.empty() && options.check && !options.json) {
            // A line a finding, each shown as a line for people.
            for (std::size_t from = 0; from <= result.info.size();) {
                const std::size_t end = std::min(result.info.find('\n', from), result.info.size());
                print(console.out, result.info.substr(from, end - from), true);
                from = end + 1;
            }
        } else if (!result.info.empty()) {
            print(console.out, result.info, !options.json);
        }
    };
    std::size_t printed = 0, dropped = 0;
    while (printed < plan.size() && !stopped()) {
        std::size_t finished = 0;
        if (std::optional<MapResult> result =
                board.take(printed, finished, std::chrono::milliseconds(100))) {
            if (!result->cancelled) {
                report(*result);
            } else {
                ++dropped;
            }
            ++printed;
        }
        if (bar) {
            bar->show(finished);
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // After a stop: the maps the jobs finished, in the input order; those they were on when
    // it came were dropped, and are not done.
    std::size_t notDone = 0;
    for (std::size_t finished = 0; printed < plan.size(); ++printed) {
        std::optional<MapResult> result = board.take(printed, finished, {});
        if (!result || result->cancelled) {
            ++notDone;
            continue;
        }
        report(*result);
    }
    FlushOutput(console.out);

    if (bar) {
        bar->clear();
    }
    notDone += dropped;
    const bool interrupted = notDone > 0;
    if (!options.quiet || interrupted) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const char* done = options.info     ? " read, "
                           : options.check  ? " checked, "
                           : options.dryRun ? " to export, "
                                            : " exported, ";
        std::string summary = Plural(printed - notDone - failed - skipped, "map") + done;
        if (options.check) {
            summary += std::to_string(failedCheck) +
                       (options.strict ? " with errors or warnings, " : " with errors, ");
        }
        if (options.noClobber) {
            summary += std::to_string(skipped) + " skipped, ";
        }
        summary += std::to_string(failed) + " failed in " + FormatSeconds(seconds);
        if (interrupted) {
            summary += "; stopped, " + std::to_string(notDone) + " not done";
        }
        std::fprintf(console.err, "%s\n", summary.c_str());
    }
    if (interrupted) {
        return kInterruptedStatus;
    }
    return failed == 0 && failedCheck == 0 ? 0 : 1;
}

}  // namespace tessvale

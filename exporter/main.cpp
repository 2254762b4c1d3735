// tessvale-export: pictures of many .gat maps from the command line, with no display.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "CommandLine.h"
#include "DiffRun.h"
#include "ExportRun.h"
#include "ShownText.h"
#include "Signals.h"
#include "StandardOutput.h"
#include "Thumbnail.h"

namespace {

// The cores this process may run on, which a container or taskset may make fewer than the
// machine's.
int CoreCount() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
        return CPU_COUNT(&cores);
    }
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

std::atomic<bool> stopRequested{false};

// A terminal of no known kind, or one that says it is dumb (an editor's shell buffer, say),
// gets plain text.
bool TerminalTakesEscapes(const char* term) {
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// A standard stream closed by the caller (>&-) would go to the next file opened, a map say:
// /dev/null opened for reading holds its place, and a write to it fails as on a closed one.
void HoldClosedStreams() {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStreams();
    // Qt Core only: the command line parser and file name encoding. No display is needed.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tessvale-export");
    QCoreApplication::setApplicationVersion(TESSVALE_VERSION);

    // Not QCoreApplication::arguments(): it decodes them as UTF-8, and a name that is not
    // UTF-8 would no longer name its file.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(QString::fromLatin1(argv[i]));
    }
    const tessvale::CommandLine command = tessvale::ParseCommandLine(arguments, CoreCount());
    using Action = tessvale::CommandLine::Action;
    int status = 0;
    int writeErrorStatus = 1;
    switch (command.action) {
        case Action::ShowHelp:
            tessvale::WriteOutput(stdout, command.helpText.toStdString());
            writeErrorStatus = 2;
            break;
        case Action::ShowVersion:
            tessvale::WriteOutput(stdout, QString("%1 %2\n")
                                              .arg(QCoreApplication::applicationName(),
                                                   QCoreApplication::applicationVersion())
                                              .toStdString());
            break;
        case Action::UsageError:
            std::fprintf(stderr,
                         "tessvale-export: %s\nTry 'tessvale-export --help' for more "
                         "information.\n",
                         tessvale::ShownText(command.error.toStdString()).c_str());
            return 2;
        case Action::Run: {
            tessvale::StopOnSignals(stopRequested);
            tessvale::Console console;
            console.progress = ::isatty(STDERR_FILENO) == 1;
            console.escapes = console.progress && TerminalTakesEscapes(std::getenv("TERM"));
            console.stop = &stopRequested;
            const tessvale::ExportOptions& options = command.options;
            if (options.thumbnailSize > 0) {
                status = tessvale::RunThumbnail(options.paths[0], options.paths[1],
                                                options.thumbnailSize);
            } else if (options.diff) {
                // As cmp: 1 says the maps differ, so trouble of any kind is 2.
                writeErrorStatus = 2;
                status = tessvale::RunDiff(options, console);
            } else {
                status = tessvale::RunExport(options, console);
            }
            break;
        }
    }
    const std::string writeError = tessvale::FinishStandardOutput();
    if (!writeError.empty()) {
        std::fprintf(stderr, "tessvale-export: %s\n", writeError.c_str());
        status = std::max(status, writeErrorStatus);
    }
    if (const int signal = tessvale::StopSignal()) {
        tessvale::DieOfSignal(signal);
    }
    return status;
}

// tessvale-export: pictures of many .gat maps from the command line, with no display.

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "CommandLine.h"
#include "DiffRun.h"
#include "ExportRun.h"
#include "ShownText.h"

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
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void requestStop(int) {
    stopRequested.store(true);
}

// Ctrl+C or a kill lets the maps being written finish, so that no temporary file is left
// behind; a second one ends the program at once.
void stopCleanlyOnSignals() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

// A terminal of no known kind, or one that says it is dumb (an editor's shell buffer, say),
// gets plain text.
bool TerminalTakesEscapes(const char* term) {
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

int main(int argc, char** argv) {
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
    switch (command.action) {
        case Action::ShowHelp:
            std::fputs(qPrintable(command.helpText), stdout);
            return 0;
        case Action::ShowVersion:
            std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                        qPrintable(QCoreApplication::applicationVersion()));
            return 0;
        case Action::UsageError:
            std::fprintf(stderr,
                         "tessvale-export: %s\nTry 'tessvale-export --help' for more "
                         "information.\n",
                         tessvale::ShownText(command.error.toStdString()).c_str());
            return 2;
        case Action::Run:
            break;
    }
    stopCleanlyOnSignals();
    tessvale::Console console;
    console.progress = ::isatty(STDERR_FILENO) == 1;
    console.escapes = console.progress && TerminalTakesEscapes(std::getenv("TERM"));
    console.stop = &stopRequested;
    if (command.options.diff) {
        return tessvale::RunDiff(command.options, console);
    }
    return tessvale::RunExport(command.options, console);
}

#pragma once

// The command line: tessvale [FILE], with --help and --version as Qt programs have them.

#include <QString>
#include <string>

namespace tessvale {

class TfInterface;

// What the command line asks for. It is read before the window system is opened, so a
// wrong one is answered on a terminal with no display.
struct StartUpRequest {
    enum class Action { Run, ShowHelpOrVersion, UsageError };
    Action action = Action::Run;
    // The map to open: its name as the file system has it, byte for byte, made absolute;
    // empty for none.
    std::string file;
    QString error;     // for a usage error
    QString helpText;  // printed after a usage error
};

// Reads argv (a QCoreApplication must exist). The window system's own options (-platform,
// -style, ...) are let through for the application object to take.
StartUpRequest ReadCommandLine(int argc, char** argv);

// Answers --help, --help-all and --version as Qt programs do: printed, and the program ends.
[[noreturn]] void ShowHelpOrVersion(int argc, char** argv);

// Opens fileName as soon as the event loop runs, exactly as File, Open does once a file is
// chosen: a failure goes to the error box and the editor goes on with no map.
void OpenAtStartUp(TfInterface& window, const std::string& fileName);

}  // namespace tessvale

#pragma once

// tessvale-export's command line, read with QCommandLineParser.

#include <QStringList>

#include "ExportOptions.h"

namespace tessvale {

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    ExportOptions options;
    QString error;     // for UsageError: one line saying what is wrong
    QString helpText;  // the usage, for ShowHelp
};

// arguments are the whole command line, the program's name first, each decoded as Latin-1
// (QString::fromLatin1 of argv), so that the paths in options keep their bytes whatever they
// are. defaultJobs stands in for an -j not given.
CommandLine ParseCommandLine(const QStringList& arguments, int defaultJobs);

}  // namespace tessvale

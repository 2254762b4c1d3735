#pragma once

// The command line: tessvale [FILE], with --help and --version as Qt programs have them.

#include <QString>

class QCommandLineParser;

namespace tessvale {

class TfInterface;

// True when the arguments ask only for --help or --version, which need no display.
bool AsksForHelpOrVersion(int argc, char** argv);

// Defines the options and the one argument.
void DescribeCommandLine(QCommandLineParser& parser);

// The map file named on the command line, or nothing. Answers --help and --version, and
// refuses unknown options and extra arguments, as Qt programs do: by printing and exiting.
QString MapFileFromCommandLine(QCommandLineParser& parser);

// Opens path as soon as the event loop runs, exactly as File, Open does once a file is
// chosen: a failure goes to the error box and the editor goes on with no map.
void OpenAtStartUp(TfInterface& window, const QString& path);

}  // namespace tessvale

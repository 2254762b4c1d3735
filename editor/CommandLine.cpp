#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "HandlerGuard.h"
#include "uInterface.h"

namespace tessvale {

bool AsksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            return false;  // what follows are file names
        }
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0) {
                return true;
            }
        }
    }
    return false;
}

void DescribeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription("An editor for the cell grid of .gat map files.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("FILE", "The .gat map to open.", "[FILE]");
}

QString MapFileFromCommandLine(QCommandLineParser& parser) {
    parser.process(QCoreApplication::arguments());
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "%s: open one map at a time\n\n%s",
                     qPrintable(QCoreApplication::applicationName().toLower()),
                     qPrintable(parser.helpText()));
        std::exit(1);
    }
    return files.isEmpty() ? QString() : QFileInfo(files.constFirst()).absoluteFilePath();
}

void OpenAtStartUp(TfInterface& window, const QString& path) {
    QTimer::singleShot(0, &window, Guarded([&window, path] { window.loadFile(path); }));
}

}  // namespace tessvale

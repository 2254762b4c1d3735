// Tessvale: an editor for the cell grid of .gat map files.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>

#include "CommandLine.h"
#include "TessvaleApplication.h"
#include "uAbout.h"
#include "uInterface.h"
#include "uOutput.h"

int main(int argc, char** argv) {
    if (tessvale::AsksForHelpOrVersion(argc, argv)) {
        // Answered without a window system, so they work on a terminal with no display.
        QCoreApplication app(argc, argv);
        tessvale::TessvaleApplication::NameApplication();
        QCommandLineParser parser;
        tessvale::DescribeCommandLine(parser);
        tessvale::MapFileFromCommandLine(parser);
        return 0;
    }
    tessvale::TessvaleApplication app(argc, argv);
    QCommandLineParser parser;
    tessvale::DescribeCommandLine(parser);
    const QString file = tessvale::MapFileFromCommandLine(parser);

    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/tessvale-%1.png").arg(size), QSize(size, size));
    }
    app.setWindowIcon(icon);

    tessvale::TfInterface fInterface;
    tessvale::Toutput output;
    tessvale::TAboutBox AboutBox(&fInterface);
    fInterface.setAboutBox(&AboutBox);
    fInterface.show();
    if (!file.isEmpty()) {
        tessvale::OpenAtStartUp(fInterface, file);
    }
    return app.exec();
}

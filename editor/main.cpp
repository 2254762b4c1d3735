// Tessvale: an editor for the cell grid of .gat map files.

#include <QCoreApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CommandLine.h"
#include "TessvaleApplication.h"
#include "uAbout.h"
#include "uInterface.h"
#include "uOutput.h"

namespace {

// Qt's messages while the application object opens the window system: kept back, so that
// where no display can be opened the user reads one line saying so, not Qt's abort.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler qtHandler = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains("platform plugin")) {
        // The first thing Qt said is why, as "could not connect to display :0".
        QString reason;
        if (!heldMessages.empty()) {
            reason = " (" + heldMessages.front().text.section('\n', 0, 0).trimmed() + ")";
        }
        std::fprintf(stderr,
                     "tessvale: needs a display and could not open one%s; run it in a desktop "
                     "session, or under a virtual display: xvfb-run tessvale\n",
                     qPrintable(reason));
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        qtHandler(type, context, text);
        return;
    }
    heldMessages.push_back(
        {type, context.category != nullptr ? context.category : "default", text});
}

void PassHeldMessages() {
    qInstallMessageHandler(qtHandler);
    for (const HeldMessage& message : heldMessages) {
        qtHandler(message.type,
                  QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                  message.text);
    }
    heldMessages.clear();
}

}  // namespace

int main(int argc, char** argv) {
    tessvale::StartUpRequest request;
    {
        // Qt Core alone: a wrong command line, --help and --version need no display.
        QCoreApplication commandLine(argc, argv);
        tessvale::TessvaleApplication::NameApplication();
        request = tessvale::ReadCommandLine(argc, argv);
        switch (request.action) {
            case tessvale::StartUpRequest::Action::ShowHelpOrVersion:
                tessvale::ShowHelpOrVersion(argc, argv);
            case tessvale::StartUpRequest::Action::UsageError:
                std::fprintf(stderr, "tessvale: %s\n%s", qPrintable(request.error),
                             qPrintable(request.helpText));
                return 2;
            case tessvale::StartUpRequest::Action::Run:
                break;
        }
    }

    qtHandler = qInstallMessageHandler(HoldMessage);
    tessvale::TessvaleApplication app(argc, argv);
    PassHeldMessages();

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
    if (!request.file.empty()) {
        tessvale::OpenAtStartUp(fInterface, request.file);
    }
    return app.exec();
}

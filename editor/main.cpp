// Tessvale: an editor for the cell grid of .gat map files.

#include <QIcon>

#include "TessvaleApplication.h"
#include "uAbout.h"
#include "uInterface.h"
#include "uOutput.h"

int main(int argc, char** argv) {
    tessvale::TessvaleApplication app(argc, argv);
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
    return app.exec();
}

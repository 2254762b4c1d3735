// Extras, Export as image...: the picture as shown, written as a BMP or a JPEG file.

#include <QFile>
#include <QFileInfo>

#include "BusyCursor.h"
#include "Choices.h"
#include "Dialogs.h"
#include "PictureFile.h"
#include "uInterface.h"

namespace tessvale {

void TfInterface::mnExportAsImageClick() {
    FileDialogOptions options;
    options.title = "Tessvale - Export to image...";
    options.folder = mapFolder();
    for (const ExportFormatChoice& format : kExportFormats) {
        options.filters << QString::fromLatin1(format.filter);
        // A name typed without an extension gets the one of the format chosen.
        options.filterSuffixes << QString::fromLatin1(format.suffix);
    }
    options.defaultSuffix = options.filterSuffixes.constFirst();
    options.filterIndex = 1;
    options.fileName = QFileInfo(QString::fromStdString(document.name())).completeBaseName() + '.' +
                       options.defaultSuffix;
    // Every file that exists is asked about, the map's own file too: a picture would take
    // the place of the map.
    const auto choice = chooseFileToWrite(options, QString());
    if (!choice) {
        return;
    }
    if (choice->filterIndex < 1 || choice->filterIndex > int(std::size(kExportFormats))) {
        dialogs_->showMessage("The file was not exported successfully.");
        return;
    }
    if (document.width() == 0 || document.height() == 0) {
        dialogs_->showMessage("The map has no cells, so there is no picture to export.");
        return;
    }
    if (mapImage.isNull()) {
        ShowMap();  // an earlier render ran out of memory: try again, or say so
    }
    writePicture(choice->path, choice->filterIndex);
}

// The format follows the filter chosen, never the name's extension. Unlike the map, a
// picture is never written over in place: it can be made again.
void TfInterface::writePicture(const QString& path, int filterIndex) const {
    const BusyCursor busy;
    WritePictureFile(mapImage, kExportFormats[filterIndex - 1].format,
                     QFile::encodeName(path).toStdString(), Durability::Flushed, Links::Follow,
                     InPlaceWrites::Refused);
}

}  // namespace tessvale

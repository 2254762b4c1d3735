// Extras, Export as image...: the picture as shown, written as a BMP or a JPEG file.

#include <QDir>
#include <QFile>

#include "BusyCursor.h"
#include "Dialogs.h"
#include "PictureFile.h"
#include "uInterface.h"

namespace tessvale {
namespace {

constexpr int kBitmapEntry = 1;
constexpr int kJpegEntry = 2;

}  // namespace

void TfInterface::mnExportAsImageClick() {
    FileDialogOptions options;
    options.title = "Tessvale - Export to image...";
    options.folder = QDir::currentPath();
    options.filters = QStringList{"Bitmap image (*.bmp)", "JPEG image (*.jpg)"};
    // A name typed without an extension gets the one of the format chosen.
    options.filterSuffixes = QStringList{"bmp", "jpg"};
    options.defaultSuffix = "bmp";
    options.filterIndex = kBitmapEntry;
    const auto choice = dialogs_->saveFile(this, options);
    if (!choice) {
        return;
    }
    if (choice->filterIndex != kBitmapEntry && choice->filterIndex != kJpegEntry) {
        dialogs_->showMessage("The file was not exported successfully.");
        return;
    }
    if (mapImage.isNull()) {
        dialogs_->showMessage("The map has no cells, so there is no picture to export.");
        return;
    }
    writePicture(choice->path, choice->filterIndex);
}

// The format follows the filter chosen, never the name's extension.
void TfInterface::writePicture(const QString& path, int filterIndex) const {
    const BusyCursor busy;
    WritePictureFile(mapImage, filterIndex == kJpegEntry ? PictureFormat::Jpeg : PictureFormat::Bmp,
                     QFile::encodeName(path).toStdString());
}

}  // namespace tessvale

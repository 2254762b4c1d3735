// Extras, Export as image...: the picture as shown, written as a BMP or a JPEG file.

#include <QDir>
#include <QFile>

#include "BmpFile.h"
#include "ByteSink.h"
#include "Dialogs.h"
#include "FileIo.h"
#include "JpegCodec.h"
#include "uInterface.h"

namespace tessvale {
namespace {

constexpr int kBitmapEntry = 1;
constexpr int kJpegEntry = 2;

// Hands an encoder's bytes to a file that replaces the target only once it is complete.
class AtomicFileSink : public ByteSink {
public:
    explicit AtomicFileSink(AtomicFileWriter& file) : file_(file) {}
    void write(const void* data, std::size_t size) override { file_.write(data, size); }

private:
    AtomicFileWriter& file_;
};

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
    const std::string fileName = QFile::encodeName(path).toStdString();
    if (filterIndex == kJpegEntry) {
        const std::vector<std::uint8_t> jpeg = EncodeJpeg(mapImage);
        AtomicFileWriter file(fileName);
        file.write(jpeg.data(), jpeg.size());
        file.commit();
        return;
    }
    AtomicFileWriter file(fileName);
    AtomicFileSink sink(file);
    WriteBmp(mapImage, sink);
    file.commit();
}

}  // namespace tessvale

// Extras, Export as image...: the picture as shown, written as a BMP or a JPEG file.

#include <QDir>
#include <QFile>
#include <optional>
#include <string>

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

// The export's file, made only when the encoder hands over its first bytes, so a picture
// that the encoder refuses leaves nothing behind. It replaces the target once complete.
class ExportFile : public ByteSink {
public:
    explicit ExportFile(std::string path) : path_(std::move(path)) {}
    void write(const void* data, std::size_t size) override { file().write(data, size); }
    void commit() { file().commit(); }

private:
    AtomicFileWriter& file() {
        if (!file_) {
            file_.emplace(path_);
        }
        return *file_;
    }

    std::string path_;
    std::optional<AtomicFileWriter> file_;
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
    ExportFile file(QFile::encodeName(path).toStdString());
    if (filterIndex == kJpegEntry) {
        EncodeJpeg(mapImage, file);
    } else {
        WriteBmp(mapImage, file);
    }
    file.commit();
}

}  // namespace tessvale

/*
 * Writes a finished picture, a picture drawn in bands of rows, or a state picture to a file,
 * through a sink that builds its AtomicFileWriter only when the first bytes are written. Each of
 * the three writers makes one LazyFileSink with the caller's durability, link, in-place and
 * existing-file options, passes it to an encoder, and then commits. An encoder that throws before
 * writing anything leaves no writer constructed, and commit is reached only when the encoder
 * returns.
 */
#include "PictureFile.h"

#include <optional>

#include "BmpFile.h"
#include "ByteSink.h"
#include "JpegCodec.h"

namespace tessvale {
namespace {

// The target file, opened when the first bytes arrive.
class LazyFileSink : public ByteSink {
public:
    LazyFileSink(std::string path, Durability durability, Links links, InPlaceWrites inPlace,
                 Existing existing)
        : path_(std::move(path)),
          durability_(durability),
          links_(links),
          inPlace_(inPlace),
          existing_(existing) {}
    void write(const void* data, std::size_t size) override { file().write(data, size); }
    // Goes through file(), so an encoder that wrote nothing still gets a writer opened here and
    // committed.
    void commit() { file().commit(); }

private:
    // The writer is emplaced on first use from the stored options, so every later write and the
    // commit go to that same writer.
    AtomicFileWriter& file() {
        if (!file_) {
            file_.emplace(path_, durability_, links_, inPlace_, existing_);
        }
        return *file_;
    }

    std::string path_;
    Durability durability_;
    Links links_;
    InPlaceWrites inPlace_;
    Existing existing_;
    std::optional<AtomicFileWriter> file_;
};

}  // namespace

void WritePictureFile(const QImage& picture, PictureFormat format, const std::string& path,
                      Durability durability, Links links, InPlaceWrites inPlace,
                      Existing existing) {
    LazyFileSink file(path, durability, links, inPlace, existing);
    // There is no default case: a format outside these three writes nothing, but the commit below
    // still opens and commits the file.
    switch (format) {
        case PictureFormat::Bmp:
            WriteBmp(picture, file);
            break;
        case PictureFormat::Jpeg:
            // EncodeJpeg gathers its bytes in memory and hands them over in one piece, so the file
            // is opened only once compression has succeeded.
            EncodeJpeg(picture, file);
            break;
        case PictureFormat::Png:
            WriteRgbPng(picture, file);
            break;
    }
    file.commit();
}

void WriteRgbPngFile(int width, int height, int rowsPerBand, const RgbBandDrawer& draw,
                     const std::string& path, Durability durability, Links links,
                     InPlaceWrites inPlace, Existing existing) {
    LazyFileSink file(path, durability, links, inPlace, existing);
    WriteRgbPng(width, height, rowsPerBand, draw, file);
    file.commit();
}

void WritePngFile(const StatePicture& picture, PngPalette entries, const std::string& path,
                  Durability durability, Links links, InPlaceWrites inPlace, Existing existing) {
    LazyFileSink file(path, durability, links, inPlace, existing);
    WritePng(picture, entries, file);
    file.commit();
}

}  // namespace tessvale

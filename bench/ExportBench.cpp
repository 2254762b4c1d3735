// Exporting a large rendered map: each encoder against the bare cost it cannot avoid.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <jpeglib.h>

#include "BmpFile.h"
#include "ByteSink.h"
#include "FileIo.h"
#include "JpegCodec.h"

namespace tessvale {
namespace {

// Side of the test picture in pixels; at 4 bytes per RGB32 pixel, the picture takes 5120 × 5120 ×
// 4 = 104,857,600 bytes.
constexpr int kSide = 5120;

// Two colours in 5x5 blocks, as the map view draws cells.
const QImage& MapPicture() {
    // Built on the first call and kept as a function-local static, so every benchmark encodes the
    // same pixels.
    static const QImage picture = [] {
        QImage image(kSide, kSide, QImage::Format_RGB32);
        for (int y = 0; y < kSide; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < kSide; ++x) {
                // Adding the block column and block row gives a checkerboard; for example, x=7,
                // y=2 gives 1+0=1 (white), and x=2, y=2 gives 0 (the bluish colour).
                row[x] = (x / 5 + y / 5) % 2 ? qRgb(255, 255, 255) : qRgb(96, 96, 160);
            }
        }
        return image;
    }();
    return picture;
}

// Writes straight to a descriptor with no temporary file, flush or rename, so runs through it show
// the encoder's cost without the commit work that ExportSink adds.
class FileSink : public ByteSink {
public:
    // O_TRUNC lets each iteration start from an empty file even though the same path is reused; a
    // failed open throws with the path as its message.
    explicit FileSink(const char* path) : fd_(::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
        if (fd_ < 0) {
            throw std::system_error(errno, std::generic_category(), path);
        }
    }
    ~FileSink() override { ::close(fd_); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // write() may take fewer bytes than asked, so this loops until all are written, retries on
    // EINTR and throws on any other failure.
    void write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = ::write(fd_, bytes, size);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                throw std::system_error(errno, std::generic_category(), "write");
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
            // Counts bytes across all calls, so after encoding it holds the file's length.
            written_ += static_cast<std::size_t>(written);
        }
    }
    std::size_t written() const { return written_; }

private:
    int fd_;
    std::size_t written_ = 0;
};

// The export's own file: a temporary file, flushed to disk and renamed over the target.
class ExportSink : public ByteSink {
public:
    // commit() has to follow the encode for the export to be finished as the editor finishes it.
    explicit ExportSink(const char* path) : file_(path) {}
    void write(const void* data, std::size_t size) override { file_.write(data, size); }
    void commit() { file_.commit(); }

private:
    AtomicFileWriter file_;
};

// The whole export as the editor does it, the flush to disk included.
template <class Encode>
void Export(benchmark::State& state, const char* path, Encode encode) {
    // A new sink each pass, so the temporary file, the flush and the rename are timed on every
    // iteration.
    for (auto _ : state) {
        ExportSink file(path);
        encode(MapPicture(), file);
        file.commit();
    }
    ::unlink(path);
}

void BM_ExportJpeg(benchmark::State& state) {
    Export(state, "/tmp/tessvale-bench-export.jpg",
           [](const QImage& picture, ByteSink& out) { EncodeJpeg(picture, out); });
}

void BM_ExportBmp(benchmark::State& state) {
    Export(state, "/tmp/tessvale-bench-export.bmp", WriteBmp);
}

void BM_EncodeJpegToFile(benchmark::State& state) {
    const QImage& picture = MapPicture();
    const char* path = "/tmp/tessvale-bench-export.jpg";
    std::size_t size = 0;
    for (auto _ : state) {
        FileSink file(path);
        EncodeJpeg(picture, file);
        size = file.written();
    }
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    ::unlink(path);
}

// The same settings as EncodeJpeg, straight from a ready RGB buffer into libjpeg's own memory
// destination. Left to itself, that destination doubles its buffer as it fills; given a buffer
// of the raw size up front, as EncodeJpeg reserves one, what remains is the encoder's own work.
void BareLibjpegEncode(benchmark::State& state, bool presized) {
    // Converted once, outside the timed loop; the row pointers point into this image, so it must
    // outlive the loop.
    const QImage rgb = MapPicture().convertToFormat(QImage::Format_RGB888);
    std::vector<JSAMPROW> rows(kSide);
    for (int y = 0; y < kSide; ++y) {
        rows[y] = const_cast<JSAMPROW>(rgb.constScanLine(y));
    }
    unsigned long size = 0;
    for (auto _ : state) {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        // Three bytes per RGB888 pixel: 3 × 5120 × 5120 = 78,643,200 bytes; when not presized this
        // is 0, and libjpeg's memory destination grows its own buffer.
        const unsigned long reserved = presized ? 3UL * kSide * kSide : 0;
        auto* const reservedBuffer = static_cast<unsigned char*>(std::malloc(reserved));
        unsigned char* buffer = reservedBuffer;
        size = reserved;
        // The buffer and size are passed by address; after finishing they hold the buffer actually
        // used and the JPEG's length.
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = kSide;
        cinfo.image_height = kSide;
        tessvale::ApplyExportSettings(cinfo);
        jpeg_start_compress(&cinfo, TRUE);
        // jpeg_write_scanlines may take fewer rows than offered, so the loop resumes from
        // next_scanline until every row is in.
        while (cinfo.next_scanline < cinfo.image_height) {
            jpeg_write_scanlines(&cinfo, rows.data() + cinfo.next_scanline,
                                 cinfo.image_height - cinfo.next_scanline);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        benchmark::DoNotOptimize(buffer);
        // When the destination outgrew the reserved block it switched to its own allocation, which
        // is freed here; the reserved block is freed in either case.
        if (buffer != reservedBuffer) {
            std::free(buffer);
        }
        std::free(reservedBuffer);
    }
    // The size left by the last iteration, which is the length of the encoded JPEG.
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}

void BM_BareLibjpegEncode(benchmark::State& state) {
    BareLibjpegEncode(state, false);
}
void BM_BareLibjpegEncodePresized(benchmark::State& state) {
    BareLibjpegEncode(state, true);
}

void BM_WriteBmpToFile(benchmark::State& state) {
    const QImage& picture = MapPicture();
    const char* path = "/tmp/tessvale-bench-export.bmp";
    for (auto _ : state) {
        FileSink sink(path);
        WriteBmp(picture, sink);
    }
    // Reports the size BmpFileSize computes for this picture, not a count of bytes written.
    state.counters["file_MB"] = static_cast<double>(*BmpFileSize(kSide, kSide)) / 1e6;
    ::unlink(path);
}

// What writing a file of the BMP's size costs at the least.
void BM_PlainWriteOfBmpSize(benchmark::State& state) {
    // The byte values do not matter; only the file's size is being matched.
    const std::vector<std::uint8_t> bytes(*BmpFileSize(kSide, kSide), 0x5a);
    const char* path = "/tmp/tessvale-bench-plain.bin";
    for (auto _ : state) {
        // The temporary sink closes its file at the end of this statement, so each pass opens,
        // writes and closes.
        FileSink(path).write(bytes.data(), bytes.size());
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    ::unlink(path);
}

// Each pass encodes or writes the whole 5120-pixel picture, so every benchmark is fixed at three
// iterations.
BENCHMARK(BM_ExportJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportBmp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeJpegToFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLibjpegEncode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLibjpegEncodePresized)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteBmpToFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWriteOfBmpSize)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tessvale

#include "JpegCodec.h"

#include <sys/mman.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <new>
#include <stdexcept>

#include <jerror.h>
#include <jpeglib.h>

#include "Cancellation.h"
#include "Rgb32Rows.h"

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours longjmps
// back to a setjmp in one of the small step functions below; each of them holds nothing but
// plain C data, so the jump skips no destructor. The caller then destroys the libjpeg object
// and throws. No exception ever crosses a libjpeg frame.

namespace tessvale {

namespace {

// Rows converted per step: bounds the extra memory for pictures in another format.
constexpr std::size_t kBlockBytes = 1 << 20;
// The output's first reservation: about the raw RGB size, which a file at this quality
// seldom passes (a rendered map comes to about half of it), within these bounds. Growing
// past it remaps the block, which costs far more page faults than reserving enough at once.
constexpr std::uint64_t kLeastOutputReserved = std::uint64_t{1} << 16;
constexpr std::uint64_t kMostOutputReserved = std::uint64_t{1} << 30;

struct ErrorManager {
    jpeg_error_mgr base;  // first, so that cinfo->err points at the whole struct
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->base.format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (a damaged but readable file) are not worth a line on stderr.
void outputMessage(j_common_ptr) {}

void installErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.base);
    err.base.error_exit = errorExit;
    err.base.output_message = outputMessage;
    err.message[0] = '\0';
}

[[noreturn]] void throwLibraryError(const ErrorManager& err) {
    throw std::runtime_error(err.message);
}

int rowsPerBlock(const QImage& image) {
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
    return static_cast<int>(std::clamp<std::size_t>(kBlockBytes / rowBytes, 1, image.height()));
}

// ---- Compression

// The compressed bytes, gathered in anonymous memory of their own. The reservation is
// address space only: pages are touched as libjpeg fills them, two megabytes at a time where
// the system offers huge pages, and the block moves only if a file outgrows it.
class OutputMemory {
public:
    OutputMemory() = default;
    ~OutputMemory() {
        if (data_ != nullptr) {
            ::munmap(data_, capacity_);
        }
    }
    OutputMemory(const OutputMemory&) = delete;
    OutputMemory& operator=(const OutputMemory&) = delete;

    bool reserve(std::size_t capacity) {
        void* memory =
            ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            return false;
        }
        ::madvise(memory, capacity, MADV_HUGEPAGE);
        data_ = static_cast<std::uint8_t*>(memory);
        capacity_ = capacity;
        return true;
    }
    bool grow() {
        const std::size_t capacity = capacity_ * 2;
        void* memory = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
        if (memory == MAP_FAILED) {
            return false;
        }
        data_ = static_cast<std::uint8_t*>(memory);
        capacity_ = capacity;
        return true;
    }
    std::uint8_t* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
};

struct MemoryDestination {
    jpeg_destination_mgr base;
    OutputMemory* memory;
    std::size_t size;  // set when the encoder is done
};

struct Compressor {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    MemoryDestination dest;
};

void initDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->base.next_output_byte = dest->memory->data();
    dest->base.free_in_buffer = dest->memory->capacity();
}

// libjpeg calls this only with the whole block full.
boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    const std::size_t used = dest->memory->capacity();
    if (!dest->memory->grow()) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    dest->base.next_output_byte = dest->memory->data() + used;
    dest->base.free_in_buffer = dest->memory->capacity() - used;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->size = dest->memory->capacity() - dest->base.free_in_buffer;
}

class CompressorGuard {
public:
    explicit CompressorGuard(Compressor& c) : c_(c) {}
    ~CompressorGuard() { jpeg_destroy_compress(&c_.cinfo); }
    CompressorGuard(const CompressorGuard&) = delete;
    CompressorGuard& operator=(const CompressorGuard&) = delete;

private:
    Compressor& c_;
};

// Each step returns false when libjpeg failed; the message is then in c.err.

bool startCompress(Compressor& c, int width, int height) {
    if (setjmp(c.err.jump)) {
        return false;
    }
    jpeg_create_compress(&c.cinfo);
    c.dest.base.init_destination = initDestination;
    c.dest.base.empty_output_buffer = emptyOutputBuffer;
    c.dest.base.term_destination = termDestination;
    c.cinfo.dest = &c.dest.base;

    c.cinfo.image_width = static_cast<JDIMENSION>(width);
    c.cinfo.image_height = static_cast<JDIMENSION>(height);
    ApplyExportSettings(c.cinfo);
    jpeg_start_compress(&c.cinfo, TRUE);
    return true;
}

// Hands over count RGB32 rows, top first, one scanline per call through the row buffer.
bool writeRows(Compressor& c, const std::uint8_t* rows, qsizetype bytesPerLine, int count,
               std::uint8_t* rowBuffer) {
    if (setjmp(c.err.jump)) {
        return false;
    }
    const JDIMENSION width = c.cinfo.image_width;
    JSAMPROW row = rowBuffer;
    for (int y = 0; y < count; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(rows + y * bytesPerLine);
        std::uint8_t* target = rowBuffer;
        for (JDIMENSION x = 0; x < width; ++x) {
            const QRgb pixel = source[x];
            target[0] = static_cast<std::uint8_t>(qRed(pixel));
            target[1] = static_cast<std::uint8_t>(qGreen(pixel));
            target[2] = static_cast<std::uint8_t>(qBlue(pixel));
            target += 3;
        }
        jpeg_write_scanlines(&c.cinfo, &row, 1);
    }
    return true;
}

bool finishCompress(Compressor& c) {
    if (setjmp(c.err.jump)) {
        return false;
    }
    jpeg_finish_compress(&c.cinfo);
    return true;
}

// ---- Decompression

// The whole file is in memory, so running out of it means the file is cut short.
struct MemorySource {
    jpeg_source_mgr base;
    std::size_t size;
};

struct Decompressor {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    MemorySource source;
};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    const auto* source = reinterpret_cast<const MemorySource*>(cinfo->src);
    ERREXIT(cinfo, source->size == 0 ? JERR_INPUT_EMPTY : JERR_INPUT_EOF);
    return FALSE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) {
        return;
    }
    jpeg_source_mgr* source = cinfo->src;
    if (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
        ERREXIT(cinfo, JERR_INPUT_EOF);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void termSource(j_decompress_ptr) {}

class DecompressorGuard {
public:
    explicit DecompressorGuard(Decompressor& d) : d_(d) {}
    ~DecompressorGuard() { jpeg_destroy_decompress(&d_.cinfo); }
    DecompressorGuard(const DecompressorGuard&) = delete;
    DecompressorGuard& operator=(const DecompressorGuard&) = delete;

private:
    Decompressor& d_;
};

bool startDecompress(Decompressor& d, const std::uint8_t* data, std::size_t size) {
    if (setjmp(d.err.jump)) {
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    d.source.base.next_input_byte = data;
    d.source.base.bytes_in_buffer = size;
    d.source.base.init_source = initSource;
    d.source.base.fill_input_buffer = fillInputBuffer;
    d.source.base.skip_input_data = skipInputData;
    d.source.base.resync_to_restart = jpeg_resync_to_restart;
    d.source.base.term_source = termSource;
    d.source.size = size;
    d.cinfo.src = &d.source.base;

    jpeg_read_header(&d.cinfo, TRUE);
    d.cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.cinfo);
    return true;
}

// Reads every scanline into the row buffer and from there into the RGB32 rows at bits.
bool readRows(Decompressor& d, std::uint8_t* bits, qsizetype bytesPerLine,
              std::uint8_t* rowBuffer) {
    if (setjmp(d.err.jump)) {
        return false;
    }
    const JDIMENSION width = d.cinfo.output_width;
    const JDIMENSION height = d.cinfo.output_height;
    JSAMPROW row = rowBuffer;
    for (JDIMENSION y = 0; y < height; ++y) {
        // The source never suspends, so every call delivers its row.
        jpeg_read_scanlines(&d.cinfo, &row, 1);
        auto* target = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
        const std::uint8_t* source = rowBuffer;
        for (JDIMENSION x = 0; x < width; ++x) {
            target[x] = qRgb(source[0], source[1], source[2]);
            source += 3;
        }
    }
    return true;
}

bool finishDecompress(Decompressor& d) {
    if (setjmp(d.err.jump)) {
        return false;
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

}  // namespace

bool FitsJpeg(std::int64_t width, std::int64_t height) {
    return width <= JPEG_MAX_DIMENSION && height <= JPEG_MAX_DIMENSION;
}

void EncodeJpeg(const QImage& image, ByteSink& out, std::size_t firstReservation) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        throw std::invalid_argument("EncodeJpeg: the picture is empty");
    }
    if (!FitsJpeg(image.width(), image.height())) {
        throw std::runtime_error("The picture is too large for a JPEG file.");
    }
    const int height = image.height();
    OutputMemory memory;
    const std::uint64_t raw = static_cast<std::uint64_t>(image.width()) * height * 3;
    if (!memory.reserve(static_cast<std::size_t>(
            firstReservation != 0 ? firstReservation
                                  : std::clamp(raw, kLeastOutputReserved, kMostOutputReserved)))) {
        throw std::bad_alloc();
    }
    std::vector<std::uint8_t> rowBuffer(static_cast<std::size_t>(image.width()) * 3);

    Compressor c{};
    installErrorManager(c.err);
    c.cinfo.err = &c.err.base;
    c.dest.memory = &memory;
    const CompressorGuard guard(c);

    if (!startCompress(c, image.width(), height)) {
        throwLibraryError(c.err);
    }
    const int blockRows = rowsPerBlock(image);
    for (int top = 0; top < height; top += blockRows) {
        ThrowIfCancelled();
        const int count = std::min(blockRows, height - top);
        const QImage rows = Rgb32Rows(image, top, count);
        if (!writeRows(c, rows.constBits(), rows.bytesPerLine(), count, rowBuffer.data())) {
            throwLibraryError(c.err);
        }
    }
    if (!finishCompress(c)) {
        throwLibraryError(c.err);
    }
    // Written in one piece once the encoder has finished.
    out.write(memory.data(), c.dest.size);
}

std::vector<std::uint8_t> EncodeJpeg(const QImage& image) {
    MemorySink bytes;
    EncodeJpeg(image, bytes);
    return bytes.bytes();
}

QImage DecodeJpeg(const std::uint8_t* data, std::size_t size) {
    Decompressor d{};
    installErrorManager(d.err);
    d.cinfo.err = &d.err.base;
    const DecompressorGuard guard(d);

    if (!startDecompress(d, data, size)) {
        throwLibraryError(d.err);
    }
    if (d.cinfo.output_components != 3) {
        throw std::runtime_error("DecodeJpeg: unexpected number of colour components");
    }
    QImage image(static_cast<int>(d.cinfo.output_width), static_cast<int>(d.cinfo.output_height),
                 QImage::Format_RGB32);
    if (image.isNull()) {
        throw std::bad_alloc();
    }
    std::vector<std::uint8_t> rowBuffer(static_cast<std::size_t>(d.cinfo.output_width) * 3);
    if (!readRows(d, image.bits(), image.bytesPerLine(), rowBuffer.data())) {
        throwLibraryError(d.err);
    }
    if (!finishDecompress(d)) {
        throwLibraryError(d.err);
    }
    return image;
}

void ApplyExportSettings(jpeg_compress_struct& cinfo) {
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&cinfo, 100, TRUE);
    // The defaults already subsample this way; stated so that a library with other defaults
    // still writes the same file.
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    for (int i = 1; i < 3; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    cinfo.optimize_coding = FALSE;
    cinfo.smoothing_factor = 0;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
}

}  // namespace tessvale

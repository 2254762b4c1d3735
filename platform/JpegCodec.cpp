#include "JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <new>
#include <stdexcept>

#include <jerror.h>
#include <jpeglib.h>

#include "Rgb32Rows.h"

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours longjmps
// back to a setjmp in one of the small step functions below; each of them holds nothing but
// plain C data, so the jump skips no destructor. The caller then destroys the libjpeg object
// and throws. No exception ever crosses a libjpeg frame.

namespace tessvale {

namespace {

// Rows converted per step: bounds the extra memory for pictures in another format.
constexpr std::size_t kBlockBytes = 1 << 20;
// The output grows by this much at a time, inside capacity reserved up front; each step is
// zeroed by the vector while still cache-sized, just before libjpeg overwrites it.
constexpr std::size_t kOutputStep = 1 << 18;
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

// The compressed bytes go straight into the vector that is returned.
struct VectorDestination {
    jpeg_destination_mgr base;
    std::vector<std::uint8_t>* bytes;
};

struct Compressor {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    VectorDestination dest;
};

// Gives libjpeg the next step of room past the first `used` bytes. A failed allocation is
// turned into libjpeg's own error outside the try block, so that it unwinds like any other.
void growOutput(j_compress_ptr cinfo, std::size_t used) {
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    std::vector<std::uint8_t>& bytes = *dest->bytes;
    const std::size_t room = bytes.capacity() - used;
    const std::size_t size = used + (room > 0 ? std::min(room, kOutputStep) : kOutputStep);
    bool failed = false;
    try {
        bytes.resize(size);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    dest->base.next_output_byte = bytes.data() + used;
    dest->base.free_in_buffer = size - used;
}

void initDestination(j_compress_ptr cinfo) {
    growOutput(cinfo, 0);
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    // libjpeg calls this only with the whole buffer full.
    growOutput(cinfo, reinterpret_cast<VectorDestination*>(cinfo->dest)->bytes->size());
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest->bytes->resize(dest->bytes->size() - dest->base.free_in_buffer);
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

std::vector<std::uint8_t> EncodeJpeg(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        throw std::invalid_argument("EncodeJpeg: the picture is empty");
    }
    if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION) {
        throw std::runtime_error("The picture is too large for a JPEG file.");
    }
    const int height = image.height();
    std::vector<std::uint8_t> bytes;
    // About the raw RGB size, which a file at this quality seldom passes: the output is then
    // never moved while it grows, and the pages of an over-estimate are never touched.
    try {
        bytes.reserve(static_cast<std::size_t>(std::min(
            static_cast<std::uint64_t>(image.width()) * height * 3 + 4096, kMostOutputReserved)));
    } catch (const std::bad_alloc&) {
        // Growing as it goes still works.
    }
    std::vector<std::uint8_t> rowBuffer(static_cast<std::size_t>(image.width()) * 3);

    Compressor c{};
    installErrorManager(c.err);
    c.cinfo.err = &c.err.base;
    c.dest.bytes = &bytes;
    const CompressorGuard guard(c);

    if (!startCompress(c, image.width(), height)) {
        throwLibraryError(c.err);
    }
    const int blockRows = rowsPerBlock(image);
    for (int top = 0; top < height; top += blockRows) {
        const int count = std::min(blockRows, height - top);
        const QImage rows = Rgb32Rows(image, top, count);
        if (!writeRows(c, rows.constBits(), rows.bytesPerLine(), count, rowBuffer.data())) {
            throwLibraryError(c.err);
        }
    }
    if (!finishCompress(c)) {
        throwLibraryError(c.err);
    }
    return bytes;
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

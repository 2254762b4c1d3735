#include "MapCellsReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "CellTypeColours.h"
#include "FileIo.h"
#include "GatLayout.h"
#include "SystemMemory.h"
#include "uGatPort2.h"

namespace tessvale {
namespace {

using gat::kCellSize;
using gat::kHeaderSize;
using gat::kTypeOffset;
using gat::LoadLittleEndian32;
// Cells read at a time: 128 kB, which stays in the second-level cache while it is decoded.
constexpr std::size_t kCellsPerBlock = 6553;



// Counts runs of one type at a time: a map's cells mostly repeat their neighbour's type.
class TypeCounter {
public:
    void add(std::uint32_t type) {
        if (type != runType_ || runLength_ == 0) {
            flush();
            runType_ = type;
        }
        ++runLength_;
    }
    std::vector<std::pair<std::uint32_t, std::uint64_t>> sorted() {
        flush();
        std::vector<std::pair<std::uint32_t, std::uint64_t>> result(counts_.begin(), counts_.end());
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    void flush() {
        if (runLength_ > 0) {
            counts_[runType_] += runLength_;
            runLength_ = 0;
        }
    }

    std::unordered_map<std::uint32_t, std::uint64_t> counts_;
    std::uint32_t runType_ = 0;
    std::uint64_t runLength_ = 0;
};

// A cell's byte from its type, one function object for each kind of CellBytes, so that the
// choice is made once a block rather than once a cell.
struct BarrierByte {
    std::uint8_t operator()(std::uint32_t type) const { return type == 1 ? 1 : 0; }
};
struct TypeClassByte {
    std::uint8_t operator()(std::uint32_t type) const { return CellClassOf(type); }
};

std::uint8_t CellByteOf(CellBytes cellBytes, std::uint32_t type) {
    return cellBytes == CellBytes::Barriers ? BarrierByte()(type) : TypeClassByte()(type);
}

// Cells in file order go to their places in picture order, where file row y is picture row
// height - 1 - y.
class PictureCellWriter {
public:
    PictureCellWriter(std::uint8_t* cells, std::size_t width, std::size_t height)
        : cells_(cells), width_(width), height_(height) {}

    // The next count cells, all of the same byte.
    void fill(std::size_t count, std::uint8_t cell) {
        while (count > 0) {
            const std::size_t run = std::min(count, width_ - x_);
            std::fill_n(rowAt() + x_, run, cell);
            advance(run);
            count -= run;
        }
    }
    // The next count cells from their 20-byte records.
    template <class ByteOf>
    void decode(const std::uint8_t* records, std::size_t count, TypeCounter* counter) {
        const std::uint8_t* type = records + kTypeOffset;
        while (count > 0) {
            // The rest of this row, or of these records.
            const std::size_t run = std::min(count, width_ - x_);
            std::uint8_t* cells = rowAt() + x_;
            if (counter != nullptr) {
                for (std::size_t i = 0; i < run; ++i) {
                    counter->add(LoadLittleEndian32(type + i * kCellSize));
                }
            }
            for (std::size_t i = 0; i < run; ++i) {
                cells[i] = ByteOf()(LoadLittleEndian32(type + i * kCellSize));
            }
            type += run * kCellSize;
            advance(run);
            count -= run;
        }
    }

private:
    std::uint8_t* rowAt() const { return cells_ + (height_ - 1 - y_) * width_; }
    void advance(std::size_t run) {
        x_ += run;
        if (x_ == width_) {
            x_ = 0;
            ++y_;
        }
    }

    std::uint8_t* cells_;
    std::size_t width_, height_;
    std::size_t x_ = 0, y_ = 0;
};

// Reads the header of a file just opened, and checks the size it gives.
void ReadHeader(FileReader& file, std::uint8_t (&header)[kHeaderSize]) {
    if (const std::size_t got = file.read(header, kHeaderSize); got < kHeaderSize) {
        throw std::runtime_error("The file is too short for a map: " + std::to_string(got) +
                                 " of the header's " + std::to_string(kHeaderSize) + " bytes.");
    }
    CheckGridRange(std::int32_t(LoadLittleEndian32(header + gat::kWidthOffset)),
                   std::int32_t(LoadLittleEndian32(header + gat::kHeightOffset)));
}

}  // namespace

void MapCellsReader::checkHeader(const std::string& path) {
    FileReader file(path);
    std::uint8_t header[kHeaderSize];
    ReadHeader(file, header);
}

void MapCellsReader::read(const std::string& path, bool countTypes, MapCells& map) {
    map.name = MapNameOf(path);
    map.typeCounts.clear();

    FileReader file(path);
    std::uint8_t header[kHeaderSize];
    ReadHeader(file, header);
    const auto width = std::int32_t(LoadLittleEndian32(header + gat::kWidthOffset));
    const auto height = std::int32_t(LoadLittleEndian32(header + gat::kHeightOffset));
    const std::size_t count = std::size_t(width) * std::size_t(height);
    const std::size_t blockBytes = std::min(count, kCellsPerBlock) * kCellSize;
    if (!FitsInMemory(std::uint64_t(count) + blockBytes)) {
        throw EOutOfMemory();
    }
    std::copy_n(header, 6, map.header.begin());
    map.width = width;
    map.height = height;
    map.cellsInFile = 0;
    try {
        map.cells.resize(count);
        block_.resize(blockBytes);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }

    TypeCounter counter;
    PictureCellWriter cells(map.cells.data(), std::size_t(width), std::size_t(height));
    // As in LoadMap, a cell the file holds in part takes its missing bytes from the whole
    // cell before it, and every cell after the end is a copy of the last one.
    std::uint32_t lastType = 0;
    for (std::size_t done = 0; done < count;) {
        const std::size_t want = std::min(count - done, kCellsPerBlock);
        const std::size_t got = file.read(block_.data(), want * kCellSize);
        const std::size_t whole = got / kCellSize;
        TypeCounter* const typeCounter = countTypes ? &counter : nullptr;
        if (cellBytes_ == CellBytes::Barriers) {
            cells.decode<BarrierByte>(block_.data(), whole, typeCounter);
        } else {
            cells.decode<TypeClassByte>(block_.data(), whole, typeCounter);
        }
        done += whole;
        map.cellsInFile = std::int64_t(done);
        if (whole > 0) {
            lastType = LoadLittleEndian32(block_.data() + (whole - 1) * kCellSize + kTypeOffset);
        }
        if (whole == want) {
            continue;
        }
        if (const std::size_t partial = got % kCellSize; partial > kTypeOffset) {
            std::uint8_t type[4];
            gat::StoreLittleEndian32(lastType, type);
            std::memcpy(type, block_.data() + whole * kCellSize + kTypeOffset,
                        partial - kTypeOffset);
            lastType = LoadLittleEndian32(type);
        }
        cells.fill(count - done, CellByteOf(cellBytes_, lastType));
        done = count;
    }
    if (countTypes) {
        map.typeCounts = counter.sorted();
    }
}

std::string ShortMapWarning(const MapCells& map) {
    return map.name + " holds only " + std::to_string(map.cellsInFile) + " of its " +
           std::to_string(map.width) + " x " + std::to_string(map.height) +
           " cells; the missing cells were filled in.";
}

}  // namespace tessvale

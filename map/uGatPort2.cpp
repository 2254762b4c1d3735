#include "uGatPort2.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "Cancellation.h"
#include "FileIo.h"
#include "GatLayout.h"
#include "SystemMemory.h"

namespace tessvale {
namespace {

using gat::kCellSize;
using gat::kHeaderSize;
using gat::kTypeOffset;
using gat::LoadLittleEndian32;
using gat::StoreLittleEndian32;

// Cells per block read or written: about a megabyte of file.
constexpr std::size_t kCellsPerBlock = 52428;
// Cells per block of a read that keeps only the states: 128 kB, which stays in the
// second-level cache while its states are taken.
constexpr std::size_t kCellsPerStatesBlock = 6553;

std::uint32_t TypeOfCell(const std::uint8_t* cell) {
    return LoadLittleEndian32(cell + kTypeOffset);
}

void TakeStates(const std::uint8_t* cells, std::size_t count, std::uint8_t* states) {
    for (std::size_t i = 0; i < count; ++i) {
        states[i] = UnpaintedState(TypeOfCell(cells + i * kCellSize));
    }
}

// Large blocks go in huge pages: a 2048 x 2048 grid then faults in a few dozen pages instead
// of tens of thousands.
std::uint8_t* AllocateBytes(std::size_t bytes) {
    bytes = std::max<std::size_t>(bytes, 1);
    constexpr std::size_t kLarge = std::size_t(2) << 20;
    void* memory = bytes >= kLarge ? AllocateInHugePages(bytes) : std::malloc(bytes);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<std::uint8_t*>(memory);
}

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

// Reads count cells in blocks that sink provides and hands them to it as they come. A cell
// the file holds only in part takes its missing bytes from the cell before it, and every
// cell after the end of the file is a copy of the last one it held any byte of (zeros where
// it held none). whole counts the whole cells read so far, also when a read fails.
//   sink.blockCells()                   how many cells a block holds
//   sink.block(first)                   where cells first.. are read to
//   sink.take(first, cells, n, inFile)  n cells from first on have arrived, at cells; inFile
//                                       is false for the one the file holds in part
//   sink.fill(first, cell)              every cell from first to the end is a copy of cell
template <class Sink>
void ReadCells(FileReader& file, std::size_t count, Sink& sink, std::size_t& whole) {
    std::uint8_t last[kCellSize] = {};
    whole = 0;
    while (whole < count) {
        const std::size_t want = std::min(count - whole, sink.blockCells());
        std::uint8_t* block = sink.block(whole);
        const std::size_t got = file.read(block, want * kCellSize);
        const std::size_t n = got / kCellSize;
        sink.take(whole, block, n, true);
        whole += n;
        if (n > 0) {
            std::memcpy(last, block + (n - 1) * kCellSize, kCellSize);
        }
        if (n == want) {
            continue;
        }
        // The file ended inside this block.
        std::size_t done = whole;
        if (const std::size_t partial = got % kCellSize; partial > 0) {
            std::memcpy(last, block + n * kCellSize, partial);
            std::memcpy(block + n * kCellSize, last, kCellSize);
            sink.take(done, block + n * kCellSize, 1, false);
            ++done;
        }
        if (done < count) {
            sink.fill(done, last);
        }
        return;
    }
}

// LoadMap's cells: read straight into the grid, their states taken while they are in cache.
class GridSink {
public:
    GridSink(std::uint8_t* cells, std::uint8_t* states, std::size_t count)
        : cells_(cells), states_(states), count_(count) {}

    std::size_t blockCells() const { return kCellsPerBlock; }
    std::uint8_t* block(std::size_t first) const { return cells_ + first * kCellSize; }
    void take(std::size_t first, const std::uint8_t* cells, std::size_t n, bool) const {
        TakeStates(cells, n, states_ + first);
    }
    void fill(std::size_t first, const std::uint8_t* cell) const {
        for (std::size_t i = first; i < count_; ++i) {
            std::memcpy(cells_ + i * kCellSize, cell, kCellSize);
        }
        std::memset(states_ + first, UnpaintedState(TypeOfCell(cell)), count_ - first);
    }

private:
    std::uint8_t* cells_;
    std::uint8_t* states_;
    std::size_t count_ = 0;
};

// LoadMapStates' cells: read into one small block, only their states kept.
class StatesSink {
public:
    StatesSink(std::uint8_t* states, std::size_t count, TypeCounter* counter)
        : states_(states), count_(count), counter_(counter) {
        block_.resize(std::min(count, kCellsPerStatesBlock) * kCellSize);
    }

    std::size_t blockCells() const { return kCellsPerStatesBlock; }
    std::uint8_t* block(std::size_t) { return block_.data(); }
    void take(std::size_t first, const std::uint8_t* cells, std::size_t n, bool inFile) {
        TakeStates(cells, n, states_ + first);
        // Only whole cells of the file are counted, not one it holds in part.
        if (counter_ != nullptr && inFile) {
            for (std::size_t i = 0; i < n; ++i) {
                counter_->add(TypeOfCell(cells + i * kCellSize));
            }
        }
    }
    // A short file's header may claim far more cells than it holds: the fill goes in blocks,
    // so that a stop is heard within it.
    void fill(std::size_t first, const std::uint8_t* cell) {
        const std::uint8_t state = UnpaintedState(TypeOfCell(cell));
        constexpr std::size_t kFillBlock = std::size_t(64) << 20;
        for (std::size_t at = first; at < count_; at += kFillBlock) {
            ThrowIfCancelled();
            std::memset(states_ + at, state, std::min(kFillBlock, count_ - at));
        }
    }

private:
    std::vector<std::uint8_t> block_;
    std::uint8_t* states_;
    std::size_t count_;
    TypeCounter* counter_;
};

// LoadMapStates' cells where the caller keeps them too: read straight into its block, which
// the next map of the same size reuses, so no fresh pages are touched.
class KeptCellsSink {
public:
    KeptCellsSink(std::uint8_t* states, std::uint8_t* cells, std::size_t count,
                  const CellsArrived& arrived)
        : states_(states), cells_(cells), count_(count), arrived_(arrived) {}

    std::size_t blockCells() const { return kCellsPerStatesBlock; }
    std::uint8_t* block(std::size_t first) const { return cells_ + first * kCellSize; }
    void take(std::size_t first, const std::uint8_t* cells, std::size_t n, bool) const {
        TakeStates(cells, n, states_ + first);
        if (arrived_) {
            arrived_(first + n);
        }
    }
    // As LoadMap makes them up: copies of the last cell.
    void fill(std::size_t first, const std::uint8_t* cell) const {
        constexpr std::size_t kFillBlock = std::size_t(1) << 20;
        for (std::size_t at = first; at < count_; at += kFillBlock) {
            ThrowIfCancelled();
            const std::size_t end = std::min(count_, at + kFillBlock);
            for (std::size_t i = at; i < end; ++i) {
                std::memcpy(cells_ + i * kCellSize, cell, kCellSize);
            }
        }
        std::memset(states_ + first, UnpaintedState(TypeOfCell(cell)), count_ - first);
        if (arrived_) {
            arrived_(count_);
        }
    }

private:
    std::uint8_t* states_;
    std::uint8_t* cells_;
    std::size_t count_;
    const CellsArrived& arrived_;
};

// ScanMapStates' cells: a block's states handed on and forgotten; the cells the file lacks
// are only counted.
class ScanSink {
public:
    ScanSink(TypeCounter* counter, const MapStatesTaker& taker) : counter_(counter), taker_(taker) {
        block_.resize(kCellsPerStatesBlock * kCellSize);
        states_.resize(kCellsPerStatesBlock);
    }

    std::size_t blockCells() const { return kCellsPerStatesBlock; }
    std::uint8_t* block(std::size_t) { return block_.data(); }
    void take(std::size_t first, const std::uint8_t* cells, std::size_t n, bool inFile) {
        TakeStates(cells, n, states_.data());
        if (counter_ != nullptr && inFile) {
            for (std::size_t i = 0; i < n; ++i) {
                counter_->add(TypeOfCell(cells + i * kCellSize));
            }
        }
        if (taker_) {
            taker_(first, states_.data(), n);
        }
        handed_ = first + n;
    }
    void fill(std::size_t first, const std::uint8_t* cell) {
        handed_ = first;
        fillState_ = UnpaintedState(TypeOfCell(cell));
    }

    std::size_t handed() const { return handed_; }
    std::uint8_t fillState() const { return fillState_; }

private:
    std::vector<std::uint8_t> block_;
    std::vector<std::uint8_t> states_;
    TypeCounter* counter_;
    const MapStatesTaker& taker_;
    std::size_t handed_ = 0;
    std::uint8_t fillState_ = UnpaintedState(0);
};

// Step 1 of a load.
void SetMapName(const std::string& fileName, TTessvaleMap& map) {
    map.name = MapNameOf(fileName);
    map.spareText.clear();
}

// A short file delivers fewer bytes; the ones it lacks keep what the record held.
void ReadHeader(FileReader& file, TTessvaleMap& map) {
    std::array<std::uint8_t, 6> bytes{};
    const std::size_t got = file.read(bytes.data(), bytes.size());
    std::copy_n(bytes.begin(), got, map.header.begin());
}

void ReadDimensions(FileReader& file, TTessvaleMap& map) {
    std::array<std::uint8_t, 8> bytes{};
    const std::size_t got = file.read(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < got; ++i) {
        (i < 4 ? map.storedWidth[i] : map.storedHeight[i - 4]) = bytes[i];
    }
    map.width = std::int32_t(LoadLittleEndian32(map.storedWidth.data()));
    map.height = std::int32_t(LoadLittleEndian32(map.storedHeight.data()));
}

void ClearDimensions(TTessvaleMap& map) {
    map.tiles = TTileset();
    map.width = map.height = 0;
    map.storedWidth = {};
    map.storedHeight = {};
    map.cellsInFile = 0;
}

void ReadTiles(FileReader& file, TTessvaleMap& map) {
    try {
        CheckGridSize(map.width, map.height);
        map.tiles = TTileset::Uninitialized(map.width, map.height);
    } catch (...) {
        // A failed resize leaves an empty, consistent map; bad_alloc becomes our own error.
        ClearDimensions(map);
        try {
            throw;
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
    const std::size_t count = std::size_t(map.width) * std::size_t(map.height);
    map.cellsInFile = 0;
    if (count == 0) {
        return;
    }
    GridSink sink(map.tiles.cellBytes(), map.tiles.states(), count);
    std::size_t whole = 0;
    try {
        ReadCells(file, count, sink, whole);
    } catch (...) {
        // A read error: the cells not reached yet become open cells of type 0.
        std::memset(map.tiles.cellBytes() + whole * kCellSize, 0, (count - whole) * kCellSize);
        std::memset(map.tiles.states() + whole, UnpaintedState(0), count - whole);
        map.cellsInFile = std::int64_t(whole);
        throw;
    }
    map.cellsInFile = std::int64_t(whole);
}

}  // namespace

namespace detail {
Grid::~Grid() {
    std::free(cells);
    std::free(states);
}
}  // namespace detail

namespace tilefields {

std::uint32_t Field::type() const {
    return TypeOfCell(bytes_);
}

Value::operator std::uint32_t() const {
    std::uint32_t value;
    std::memcpy(&value, bytes_, 4);
    return value;
}

const Value& Value::operator=(std::uint32_t value) const {
    std::memcpy(bytes_, &value, 4);
    return *this;
}

std::array<std::uint32_t, 4> Values::get() const {
    std::array<std::uint32_t, 4> values;
    std::memcpy(values.data(), bytes_, 16);
    return values;
}

const Values& Values::operator=(const std::array<std::uint32_t, 4>& values) const {
    std::memcpy(bytes_, values.data(), 16);
    return *this;
}

const CellType& CellType::operator=(std::uint32_t type) const {
    StoreLittleEndian32(type, bytes_ + kTypeOffset);
    const std::uint8_t state = *state_;
    *state_ = StateIsPainted(state) ? PaintedState(UnpaintedState(type), StatePaintedType(state))
                                    : UnpaintedState(type, StateIsBarrier(state));
    return *this;
}

const Blocked& Blocked::operator=(bool blocked) const {
    const std::uint8_t state = *state_;
    if (!StateIsPainted(state)) {
        *state_ = UnpaintedState(type(), blocked);
    } else if (blocked != StateIsBarrier(state)) {
        *state_ = PaintedState(state, blocked ? 1 : 0);
    }
    return *this;
}

const Painted& Painted::operator=(bool painted) const {
    const std::uint8_t state = *state_;
    if (painted == StateIsPainted(state)) {
        return *this;
    }
    const bool blocked = StateIsBarrier(state);
    *state_ = painted ? PaintedState(state, blocked ? 1 : 0) : UnpaintedState(type(), blocked);
    return *this;
}

PaintedType::operator std::uint8_t() const {
    const std::uint8_t state = *state_;
    return StateIsPainted(state) && !StateIsBarrier(state) ? StatePaintedType(state) : 0;
}

const PaintedType& PaintedType::operator=(std::uint8_t type) const {
    const std::uint8_t state = *state_;
    if (StateIsPainted(state) && !StateIsBarrier(state) && type <= 6 && type != 1) {
        *state_ = PaintedState(state, type);
    }
    return *this;
}

}  // namespace tilefields

TTileRef::operator TTile() const {
    TTile tile;
    tile.values = values.get();
    tile.cellType = cellType;
    tile.valuesCopy = tile.values;
    tile.cellTypeCopy = std::int32_t(tile.cellType);
    tile.blocked = StateIsBarrier(*state_);
    tile.painted = StateIsPainted(*state_);
    tile.paintedType = paintedType;
    return tile;
}

// The state of a cell with the flags of tile.
static std::uint8_t StateOf(const TTile& tile) {
    const std::uint8_t unpainted = UnpaintedState(tile.cellType, tile.blocked);
    const std::uint8_t type = tile.blocked ? 1 : tile.paintedType <= 6 ? tile.paintedType : 0;
    return tile.painted ? PaintedState(unpainted, type) : unpainted;
}

const TTileRef& TTileRef::operator=(const TTile& tile) const {
    std::memcpy(bytes_, tile.values.data(), 16);
    StoreLittleEndian32(tile.cellType, bytes_ + kTypeOffset);
    *state_ = StateOf(tile);
    return *this;
}

TTileRef TTileColumn::operator[](std::size_t y) const {
    const std::size_t i = y * grid_->columns + x_;
    return {grid_->cells + i * kCellSize, grid_->states + i};
}

TTileRef TTileRow::operator[](std::size_t x) const {
    return {cells_ + x * kCellSize, states_ + x};
}

TTileRow TTileset::row(std::size_t y) const {
    const std::size_t columns = size();
    return {cellBytes() + y * columns * kCellSize, states() + y * columns, columns};
}

TTileset::TTileset(std::int32_t width, std::int32_t height)
    : TTileset(Uninitialized(width, height)) {
    const std::size_t count = size() * rows();
    std::memset(grid_->cells, 0, count * kCellSize);
    std::memset(grid_->states, UnpaintedState(0), count);
}

TTileset TTileset::Uninitialized(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) {
        throw ERangeError();
    }
    auto grid = std::make_shared<detail::Grid>();
    grid->columns = std::size_t(width);
    grid->rows = std::size_t(height);
    const std::size_t count = grid->columns * grid->rows;
    // Every cell of a grid is written before it is read, so the blocks are not cleared here.
    grid->cells = AllocateBytes(count * kCellSize);
    grid->states = AllocateBytes(count);
    TTileset tiles;
    tiles.grid_ = std::move(grid);
    return tiles;
}

StateRows StateRowsOf(const TTessvaleMap& map) {
    return StateRows::OfFileOrder(map.tiles.states(), int(map.tiles.size()), int(map.tiles.rows()));
}

StateRows StateRowsOf(const TMapStates& map) {
    return StateRows::OfFileOrder(map.states.data(), map.width, map.height);
}

// Sizes past the signed 32-bit range for one column, or for the table of columns, are a
// range error as they always were for this format; anything else too big for the machine
// is out of memory.
void CheckGridRange(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) {
        throw ERangeError();
    }
    constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
    const std::uint64_t columnBytes = std::uint64_t(height) * sizeof(TTile);
    const std::uint64_t tableBytes = std::uint64_t(width) * sizeof(TTile*);
    if ((width > 0 && columnBytes > kLimit) || tableBytes > kLimit) {
        throw ERangeError();
    }
}

void CheckGridSize(std::int32_t width, std::int32_t height) {
    CheckGridRange(width, height);
    if (!FitsInMemory(std::uint64_t(width) * std::uint64_t(height) * kMapBytesPerCell)) {
        throw EOutOfMemory();
    }
}

// This program runs where "/" separates folders; "\" and ":" still end the folder part, as
// they do in names made on other systems.
std::string MapNameOf(const std::string& path) {
    const auto cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void LoadMap(const std::string& fileName, TTessvaleMap& map) {
    SetMapName(fileName, map);
    FileReader file(fileName);
    ReadHeader(file, map);
    ReadDimensions(file, map);
    ReadTiles(file, map);
}

namespace {

// A header that must be whole, and the size it gives, checked by the format's rules.
std::pair<std::int32_t, std::int32_t> ReadWholeHeader(FileReader& file,
                                                      std::uint8_t (&header)[kHeaderSize]) {
    if (const std::size_t got = file.read(header, kHeaderSize); got < kHeaderSize) {
        throw std::runtime_error("The file is too short for a map: " + std::to_string(got) +
                                 " of the header's " + std::to_string(kHeaderSize) + " bytes.");
    }
    const auto width = std::int32_t(LoadLittleEndian32(header + gat::kWidthOffset));
    const auto height = std::int32_t(LoadLittleEndian32(header + gat::kHeightOffset));
    CheckGridRange(width, height);
    return {width, height};
}

}  // namespace

std::pair<std::int32_t, std::int32_t> ReadMapSize(const std::string& fileName) {
    FileReader file(fileName);
    std::uint8_t header[kHeaderSize];
    return ReadWholeHeader(file, header);
}

namespace {

// Grown in blocks: touching gigabytes of fresh pages takes seconds, and a stop is heard
// between them.
void GrowTo(std::vector<std::uint8_t>& bytes, std::size_t size) {
    bytes.reserve(size);
    constexpr std::size_t kGrowBlock = std::size_t(64) << 20;
    while (bytes.size() < size) {
        ThrowIfCancelled();
        bytes.resize(std::min(size, bytes.size() + kGrowBlock));
    }
    bytes.resize(size);
}

}  // namespace

void LoadMapStates(const std::string& fileName, TMapStates& map, std::vector<std::uint8_t>& cells,
                   const CellsArrived& arrived) {
    map.name = MapNameOf(fileName);
    map.typeCounts.clear();
    FileReader file(fileName);
    std::uint8_t header[kHeaderSize];
    const auto [width, height] = ReadWholeHeader(file, header);
    const std::size_t count = std::size_t(width) * std::size_t(height);
    // A byte a cell and the cells themselves, beyond what the blocks already hold.
    const std::uint64_t held = map.states.capacity() + cells.capacity();
    const std::uint64_t wanted = std::uint64_t(count) * kMapBytesPerCell;
    if (wanted > held && !FitsInMemory(wanted - held)) {
        throw EOutOfMemory();
    }
    std::copy_n(header, 6, map.header.begin());
    map.width = width;
    map.height = height;
    map.cellsInFile = 0;
    try {
        GrowTo(map.states, count);
        GrowTo(cells, count * kCellSize);
        KeptCellsSink sink(map.states.data(), cells.data(), count, arrived);
        std::size_t whole = 0;
        ReadCells(file, count, sink, whole);
        map.cellsInFile = std::int64_t(whole);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

void LoadMapStates(const std::string& fileName, TMapStates& map, bool countTypes) {
    map.name = MapNameOf(fileName);
    map.typeCounts.clear();
    FileReader file(fileName);
    std::uint8_t header[kHeaderSize];
    const auto [width, height] = ReadWholeHeader(file, header);
    const std::size_t count = std::size_t(width) * std::size_t(height);
    // It holds a byte a cell and one block of cells.
    if (!FitsInMemory(std::uint64_t(count) + std::min(count, kCellsPerStatesBlock) * kCellSize)) {
        throw EOutOfMemory();
    }
    std::copy_n(header, 6, map.header.begin());
    map.width = width;
    map.height = height;
    map.cellsInFile = 0;
    TypeCounter counter;
    try {
        GrowTo(map.states, count);
        StatesSink sink(map.states.data(), count, countTypes ? &counter : nullptr);
        std::size_t whole = 0;
        ReadCells(file, count, sink, whole);
        map.cellsInFile = std::int64_t(whole);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    if (countTypes) {
        map.typeCounts = counter.sorted();
    }
}

MadeUpCells ScanMapStates(const std::string& fileName, TMapStates& map, bool countTypes,
                          const MapStatesTaker& take) {
    map.name = MapNameOf(fileName);
    map.typeCounts.clear();
    map.states.clear();
    FileReader file(fileName);
    std::uint8_t header[kHeaderSize];
    const auto [width, height] = ReadWholeHeader(file, header);
    std::copy_n(header, 6, map.header.begin());
    map.width = width;
    map.height = height;
    map.cellsInFile = 0;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    TypeCounter counter;
    ScanSink sink(countTypes ? &counter : nullptr, take);
    std::size_t whole = 0;
    ReadCells(file, count, sink, whole);
    map.cellsInFile = std::int64_t(whole);
    if (countTypes) {
        map.typeCounts = counter.sorted();
    }
    return {whole < count ? sink.handed() : count, sink.fillState()};
}

std::uint32_t SavedCellType(const TTile& tile) {
    return SavedCellType(tile.cellType, StateOf(tile));
}

// The file's bytes as read, a block at a time, with the type of each cell whose state says
// otherwise put in as the saving rule has it.
void SaveMap(TTessvaleMap map, const std::string& fileName) {
    // A record whose grid does not match its size would send the loops past the cells.
    if (map.width < 0 || map.height < 0 || map.tiles.size() != std::size_t(map.width) ||
        (map.width > 0 && map.tiles.rows() != std::size_t(map.height))) {
        throw ERangeError();
    }
    AtomicFileWriter file(fileName);
    std::uint8_t header[kHeaderSize];
    std::copy(map.header.begin(), map.header.end(), header);
    std::copy(map.storedWidth.begin(), map.storedWidth.end(), header + 6);
    std::copy(map.storedHeight.begin(), map.storedHeight.end(), header + 10);
    file.write(header, kHeaderSize);

    const std::size_t count = std::size_t(map.width) * std::size_t(map.height);
    const std::uint8_t* cells = map.tiles.cellBytes();
    const std::uint8_t* states = map.tiles.states();
    std::vector<std::uint8_t> block(std::min(count, kCellsPerBlock) * kCellSize);
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, kCellsPerBlock);
        std::memcpy(block.data(), cells + done * kCellSize, n * kCellSize);
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t* type = block.data() + i * kCellSize + kTypeOffset;
            const std::uint32_t loaded = LoadLittleEndian32(type);
            const std::uint32_t saved = SavedCellType(loaded, states[done + i]);
            if (saved != loaded) {
                StoreLittleEndian32(saved, type);
            }
        }
        file.write(block.data(), n * kCellSize);
        done += n;
    }
    file.commit();
}

}  // namespace tessvale

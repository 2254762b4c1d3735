#pragma once

// The states of the cells a stroke touches, as they were before it: each chunk of 64 cells of
// a picture row is copied the first time the stroke reaches it. The stroke's step is the
// difference between these and the states at its end, however often it went over its cells.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessvale {

class StrokeSnapshot {
public:
    static constexpr int kChunk = 64;

    // Forgets everything kept. The buffer stays for the next stroke on a map of the same size,
    // so a stroke does not fault in fresh pages each time.
    void clear();
    // Forgets everything kept and gives the buffer back.
    void release();
    // Keeps the chunks of picture row row that hold columns left to right and are not kept
    // yet, from rowStates (the row's states, width of them). The buffer is made at the first
    // call and left unwritten, so only the pages of the chunks kept take memory. Raises
    // bad_alloc when there is no memory for it.
    void keep(int row, int left, int right, const std::uint8_t* rowStates, int width, int height);
    bool empty() const { return bottom_ < top_; }
    int top() const { return top_; }
    int bottom() const { return bottom_; }
    // Calls visit(column, before, count) for each chunk of the row kept, left to right.
    template <class Visit>
    void forEachChunk(int row, Visit visit) const;

private:
    void noteRow(int row);

    std::unique_ptr<std::uint8_t[]> before_;
    std::vector<std::uint64_t> kept_;  // a bit a chunk
    int chunksPerRow_ = 0, width_ = 0, height_ = 0;
    int top_ = 0, bottom_ = -1;
};

// A word of the kept bits at a time: a row holds many chunks a stroke never reached.
template <class Visit>
void StrokeSnapshot::forEachChunk(int row, Visit visit) const {
    const std::uint64_t first = std::uint64_t(row) * std::uint64_t(chunksPerRow_);
    const std::uint64_t end = first + std::uint64_t(chunksPerRow_);
    for (std::uint64_t chunk = first; chunk < end;) {
        const std::uint64_t span = std::min<std::uint64_t>(64 - chunk % 64, end - chunk);
        std::uint64_t bits = kept_[chunk / 64] >> (chunk % 64);
        if (span < 64) {
            bits &= (std::uint64_t(1) << span) - 1;
        }
        for (; bits != 0; bits &= bits - 1) {
            const std::uint64_t kept = chunk + std::uint64_t(std::countr_zero(bits));
            const int column = int(kept - first) * kChunk;
            visit(column, before_.get() + kept * kChunk,
                  width_ - column < kChunk ? width_ - column : kChunk);
        }
        chunk += span;
    }
}

}  // namespace tessvale

#include "CellClip.h"

#include <algorithm>
#include <array>

#include "BitRows.h"
#include "MapDocument.h"
#include "Selection.h"

namespace tessvale {

CellClip::CellClip(int width, int height) : CellClip(Unfilled(width, height)) {
    std::fill(held_.begin(), held_.end(), 0);
    std::fill(types_.begin(), types_.end(), 0);
}

CellClip CellClip::Unfilled(int width, int height) {
    CellClip clip;
    clip.width_ = std::max(width, 0);
    clip.height_ = std::max(height, 0);
    clip.held_.resize(std::size_t(clip.width_) * std::size_t(clip.height_));
    clip.types_.resize(clip.held_.size());
    return clip;
}

std::uint64_t CellClip::count() const {
    return std::uint64_t(std::count(held_.begin(), held_.end(), std::uint8_t(1)));
}

bool operator==(const CellClip& a, const CellClip& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.held_ == b.held_ &&
           a.types_ == b.types_;
}

namespace {

// A state that says its type fits a byte and is a known one holds the type itself (its
// class); only the others read the file's bytes.
constexpr std::uint32_t kReadBytes = ~std::uint32_t(0);
constexpr auto kKnown = [] {
    std::array<std::uint32_t, 256> known{};
    for (int state = 0; state < 256; ++state) {
        const bool fits = (state & cellstate::kTypeFitsByte) != 0;
        const int shown = StateClass(std::uint8_t(state));
        known[std::size_t(state)] =
            fits && shown != kUnknownCellClass ? std::uint32_t(shown) : kReadBytes;
    }
    return known;
}();

// The type is bytes 16 to 19 of a cell's 20.
std::uint32_t FileTypeOf(const std::uint8_t* row, int column, std::uint8_t state) {
    const std::uint8_t* type = row + std::size_t(column) * 20 + 16;
    return SavedCellType(std::uint32_t(type[0]) | std::uint32_t(type[1]) << 8 |
                             std::uint32_t(type[2]) << 16 | std::uint32_t(type[3]) << 24,
                         state);
}

}  // namespace

CellClip CopyCells(const MapDocument& document, const Selection& selection) {
    const QRect bounds = selection.bounds();
    if (bounds.isEmpty()) {
        return {};
    }
    CellClip clip = CellClip::Unfilled(bounds.width(), bounds.height());
    const std::uint8_t* cells = document.map().tiles.cellBytes();
    const StateRows rows = document.rows();
    const std::size_t rowBytes = std::size_t(document.width()) * 20;
    for (int r = bounds.top(); r <= bounds.bottom(); ++r) {
        const std::uint8_t* states = rows.row(r);
        const std::uint8_t* row = cells + std::size_t(document.height() - 1 - r) * rowBytes;
        std::uint8_t* held = clip.heldRow(r - bounds.top()) - bounds.left();
        std::uint32_t* types = clip.typeRow(r - bounds.top()) - bounds.left();
        // Cells of the bounds between the runs are not part of the copy.
        int next = bounds.left();
        bitrows::ForEachRun(
            selection.row(r), bounds.left(), bounds.right(), [&](int column, int length) {
                std::fill(held + next, held + column, 0);
                std::fill(types + next, types + column, 0);
                next = column + length;
                std::fill(held + column, held + next, 1);
                // Mostly known types that fit a byte: their class, in a loop the compiler
                // can widen; the rest then from the file's bytes.
                unsigned unknown = 0;
                for (int c = column; c < next; ++c) {
                    const unsigned state = states[c];
                    types[c] = state & cellstate::kClass;
                    unknown |= (~state >> 7 & 1) | unsigned((state & cellstate::kClass) == 7);
                }
                if (unknown != 0) {
                    for (int c = column; c < next; ++c) {
                        if (kKnown[states[c]] == kReadBytes) {
                            types[c] = FileTypeOf(row, c, states[c]);
                        }
                    }
                }
            });
        std::fill(held + next, held + bounds.right() + 1, 0);
        std::fill(types + next, types + bounds.right() + 1, 0);
    }
    return clip;
}

namespace {

// Runs edit as one stroke, or as part of the one under way.
template <class Edit>
void AsStroke(MapDocument& document, Edit edit) {
    if (document.strokeInProgress()) {
        edit();
        return;
    }
    document.beginStroke();
    try {
        edit();
    } catch (...) {
        document.endStroke();
        throw;
    }
    document.endStroke();
}

}  // namespace

void PlaceClip(MapDocument& document, const CellClip& clip, QPoint topLeft) {
    AsStroke(document, [&] {
        std::vector<std::uint8_t> types(std::size_t(clip.width()));
        for (int r = 0; r < clip.height(); ++r) {
            const std::uint8_t* held = clip.heldRow(r);
            const std::uint32_t* copied = clip.typeRow(r);
            for (int c = 0; c < clip.width(); ++c) {
                const std::uint32_t low = copied[c] & 0xFF;
                types[std::size_t(c)] =
                    held[c] != 0 && low <= 6 ? std::uint8_t(low) : MapDocument::kKeepCell;
            }
            document.paintTypes(topLeft.y() + r, topLeft.x(), clip.width(), types.data());
        }
    });
}

void MoveSelectedCells(MapDocument& document, QPoint offset, bool copy) {
    Selection& selection = document.selection();
    if (selection.empty() || offset.isNull()) {
        return;
    }
    const CellClip clip = CopyCells(document, selection);
    const QPoint from = selection.bounds().topLeft();
    AsStroke(document, [&] {
        if (!copy) {
            ClearSelectedCells(document);
        }
        PlaceClip(document, clip, from + offset);
    });
    selection.translate(offset);
}

void ClearSelectedCells(MapDocument& document) {
    const Selection& selection = document.selection();
    const QRect bounds = selection.bounds();
    AsStroke(document, [&] {
        for (int r = bounds.top(); r <= bounds.bottom() && !bounds.isEmpty(); ++r) {
            document.paintMasked(r, selection.row(r), PaintValue::Open());
        }
    });
}

}  // namespace tessvale

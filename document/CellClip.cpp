#include "CellClip.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "BitRows.h"
#include "MapDocument.h"
#include "Selection.h"

namespace tessvale {

CellClip::CellClip(int width, int height) : CellClip(Unfilled(width, height)) {
    std::fill(cells_.begin(), cells_.end(), kNotHeld);
}

CellClip CellClip::Unfilled(int width, int height) {
    CellClip clip;
    clip.width_ = std::max(width, 0);
    clip.height_ = std::max(height, 0);
    clip.cells_.resize(std::size_t(clip.width_) * std::size_t(clip.height_));
    return clip;
}

std::uint32_t CellClip::wideType(int column, int row) const {
    const std::uint64_t cell = index(column, row);
    const auto found = std::lower_bound(wide_.begin(), wide_.end(), cell,
                                        [](const Wide& w, std::uint64_t c) { return w.cell < c; });
    return found != wide_.end() && found->cell == cell ? found->type : 0;
}

std::uint32_t CellClip::type(int column, int row) const {
    const std::uint8_t cell = cells_[index(column, row)];
    if (cell == kNotHeld) {
        return 0;
    }
    return cell == kWide ? wideType(column, row) : cell;
}

void CellClip::set(int column, int row, std::uint32_t type) {
    const std::uint64_t cell = index(column, row);
    const auto found = std::lower_bound(wide_.begin(), wide_.end(), cell,
                                        [](const Wide& w, std::uint64_t c) { return w.cell < c; });
    const bool listed = found != wide_.end() && found->cell == cell;
    if (type <= 6) {
        if (listed) {
            wide_.erase(found);
        }
        cells_[cell] = std::uint8_t(type);
    } else if (listed) {
        found->type = type;
    } else {
        cells_[cell] = kWide;
        wide_.insert(found, {cell, type});
    }
}

std::uint64_t CellClip::count() const {
    return std::uint64_t(cells_.size()) -
           std::uint64_t(std::count(cells_.begin(), cells_.end(), kNotHeld));
}

bool operator==(const CellClip& a, const CellClip& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.cells_ == b.cells_ &&
           a.wide_ == b.wide_;
}

// A state that says its type fits a byte and is a known one holds the type itself (its
// class); only the others read the file's bytes, where the type is bytes 16 to 19 of 20.
CellClip CopyCells(const MapDocument& document, const Selection& selection) {
    const QRect bounds = selection.bounds();
    if (bounds.isEmpty()) {
        return {};
    }
    CellClip clip = CellClip::Unfilled(bounds.width(), bounds.height());
    const std::uint8_t* fileCells = document.map().tiles.cellBytes();
    const StateRows rows = document.rows();
    const std::size_t rowBytes = std::size_t(document.width()) * 20;
    for (int r = bounds.top(); r <= bounds.bottom(); ++r) {
        const std::uint8_t* states = rows.row(r);
        const std::uint8_t* file = fileCells + std::size_t(document.height() - 1 - r) * rowBytes;
        std::uint8_t* cells = clip.row(r - bounds.top()) - bounds.left();
        // Cells of the bounds between the runs are not part of the copy.
        int next = bounds.left();
        bitrows::ForEachRun(
            selection.row(r), bounds.left(), bounds.right(), [&](int column, int length) {
                std::fill(cells + next, cells + column, CellClip::kNotHeld);
                next = column + length;
                // Mostly known types that fit a byte: their class, in a loop the compiler
                // can widen; the rest then from the file's bytes.
                unsigned other = 0;
                for (int c = column; c < next; ++c) {
                    const unsigned state = states[c];
                    const bool known = (state & cellstate::kTypeFitsByte) != 0 &&
                                       (state & cellstate::kClass) != kUnknownCellClass;
                    cells[c] = known ? std::uint8_t(state & cellstate::kClass) : CellClip::kWide;
                    other |= known ? 0u : 1u;
                }
                if (other == 0) {
                    return;
                }
                for (int c = column; c < next; ++c) {
                    if (cells[c] != CellClip::kWide) {
                        continue;
                    }
                    const std::uint8_t* type = file + std::size_t(c) * 20 + 16;
                    const std::uint32_t saved = SavedCellType(
                        std::uint32_t(type[0]) | std::uint32_t(type[1]) << 8 |
                            std::uint32_t(type[2]) << 16 | std::uint32_t(type[3]) << 24,
                        states[c]);
                    if (saved <= 6) {
                        cells[c] = std::uint8_t(saved);
                    } else {
                        clip.appendWide(c - bounds.left(), r - bounds.top(), saved);
                    }
                }
            });
        std::fill(cells + next, cells + bounds.right() + 1, CellClip::kNotHeld);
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

// A held cell of a type 0 to 6 is its own byte, and the marks are above 6, which the document
// leaves as they are: a row goes to the document as it is, unless it holds a cell of another
// type, whose lowest byte is put in a copy of the row.
void PlaceClip(MapDocument& document, const CellClip& clip, QPoint topLeft) {
    static_assert(CellClip::kNotHeld > 6 && CellClip::kWide > 6);
    AsStroke(document, [&] {
        const auto width = std::size_t(clip.width());
        std::vector<std::uint8_t> types;
        for (int r = 0; r < clip.height(); ++r) {
            const std::uint8_t* cells = clip.row(r);
            if (std::memchr(cells, CellClip::kWide, width) != nullptr) {
                types.assign(cells, cells + width);
                for (std::size_t c = 0; c < width; ++c) {
                    if (types[c] == CellClip::kWide) {
                        const std::uint32_t low = clip.wideType(int(c), r) & 0xFF;
                        types[c] = low <= 6 ? std::uint8_t(low) : MapDocument::kKeepCell;
                    }
                }
                cells = types.data();
            }
            document.paintTypes(topLeft.y() + r, topLeft.x(), clip.width(), cells);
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

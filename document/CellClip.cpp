#include "CellClip.h"

#include <algorithm>

#include "BitRows.h"
#include "MapDocument.h"
#include "Selection.h"

namespace tessvale {

CellClip::CellClip(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      held_(std::size_t(width_) * std::size_t(height_)),
      types_(held_.size()) {}

std::uint64_t CellClip::count() const {
    return std::uint64_t(std::count(held_.begin(), held_.end(), std::uint8_t(1)));
}

CellClip CopyCells(const MapDocument& document, const Selection& selection) {
    const QRect bounds = selection.bounds();
    if (bounds.isEmpty()) {
        return {};
    }
    CellClip clip(bounds.width(), bounds.height());
    for (int r = bounds.top(); r <= bounds.bottom(); ++r) {
        bitrows::ForEachRun(
            selection.row(r), bounds.left(), bounds.right(), [&](int column, int length) {
                for (int c = column; c < column + length; ++c) {
                    clip.set(c - bounds.left(), r - bounds.top(), document.typeAt(QPoint(c, r)));
                }
            });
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
            for (int c = 0; c < clip.width(); ++c) {
                const std::uint32_t low = clip.type(c, r) & 0xFF;
                types[std::size_t(c)] =
                    clip.has(c, r) && low <= 6 ? std::uint8_t(low) : MapDocument::kKeepCell;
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

#pragma once

#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "EditHistory.h"
#include "MapPicture.h"
#include "uGatPort2.h"

namespace tessvale {

// The open map and everything that follows it: the compact copy of its cells that pictures
// are drawn from, the undo history and whether the file on disk holds what is shown. The
// map is replaced only as a whole document, so the copy always belongs to the map.
class MapDocument {
public:
    MapDocument() = default;
    // Builds the copy of the cells; nothing is shared with a document before it.
    explicit MapDocument(TTessvaleMap map);

    // Swaps two documents without allocating: a failed open swaps the old one back.
    void swap(MapDocument& other) noexcept;

    const TTessvaleMap& map() const { return map_; }
    int width() const { return map_.width; }
    int height() const { return map_.height; }
    // One byte a cell, 1 for a barrier, in picture order (the picture's top row first).
    const PictureCells& cells() const { return cells_; }

    // A stroke is everything painted between beginStroke and endStroke: one step of the
    // history, if it changed any cell.
    void beginStroke();
    // Makes the cells of cellRect (picture columns and rows; clipped to the map) open or
    // barrier, and painted. Returns the cells it covered.
    QRect paintBlock(const QRect& cellRect, bool blocked);
    // Raises bad_alloc when there is no memory for the step; the stroke stays painted, the
    // history is cleared and the map counts as unsaved.
    void endStroke();
    bool strokeInProgress() const { return stroking_; }

    bool canUndo() const { return !stroking_ && history_.toUndo() != nullptr; }
    bool canRedo() const { return !stroking_ && history_.toRedo() != nullptr; }
    // Put back the cells of the last stroke undone or redone, and say which they were.
    ChangedCells undo();
    ChangedCells redo();

    // Unsaved: the cells differ from the state last opened or saved.
    bool hasUnsavedChanges() const;
    // Writes the map to path; from then on the state shown is the saved one. A stroke in
    // progress ends first, as one step, and painting goes on as a new stroke.
    void save(const std::string& path);

    const EditHistory& history() const { return history_; }
    void setHistoryLimit(std::size_t bytes) { history_.setLimit(bytes); }

private:
    ChangedCells replay(bool forward);
    TTile& cellAt(std::uint64_t index) const;
    void setFlags(std::uint64_t index, std::uint8_t flags);

    TTessvaleMap map_;
    PictureCells cells_;
    EditHistory history_;
    std::uint64_t savedState_ = 0;
    bool stroking_ = false;
    std::vector<CellChange> stroke_;  // cells the stroke in progress changed, in paint order
};

}  // namespace tessvale

#pragma once

#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
    // Told of every block paintBlock covers (inside the map), so a picture can follow the
    // cells. It stays with this object: swap leaves it where it is.
    void setPaintedHandler(std::function<void(const QRect&)> handler) {
        painted_ = std::move(handler);
    }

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
    // The map's name follows the file it was saved to.
    void rename(std::string name) { map_.name = std::move(name); }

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
    // The stroke in progress: for every cell it changed, a nibble (in picture order, two
    // cells a byte) of 8 and the cell's flags before the stroke; made at its first change,
    // so a stroke costs half a byte a cell of the map at most, and nothing to sort.
    void rememberBefore(std::uint64_t index, std::uint8_t flags);
    std::unique_ptr<std::uint8_t[]> before_;
    int strokeTop_ = 0, strokeBottom_ = -1;  // the picture rows it changed
    bool strokeChanged_ = false;
    std::function<void(const QRect&)> painted_;
};

}  // namespace tessvale

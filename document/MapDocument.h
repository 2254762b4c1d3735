#pragma once

#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CellStates.h"
#include "EditHistory.h"
#include "MapPicture.h"
#include "tools/PaintValue.h"
#include "uGatPort2.h"

namespace tessvale {

// The open map and everything that follows it: the compact states of its cells and the
// copy of them that pictures are drawn from, the undo history and whether the file on disk
// holds what is shown. The map is replaced only as a whole document, so the states always
// belong to the map. Strokes change only the states; the map's 44-byte cells follow when
// someone reads the map, so a stroke costs a byte or two a cell however large it is.
class MapDocument {
public:
    MapDocument() = default;
    // Builds the states and the copy of the cells; nothing is shared with a document before it.
    explicit MapDocument(TTessvaleMap map, CellView view = CellView::Barriers);

    // Swaps two documents without allocating: a failed open swaps the old one back.
    void swap(MapDocument& other) noexcept;

    // The map, its cells' flags (blocked, painted, paintedType) brought up to date first.
    const TTessvaleMap& map() const;
    int width() const { return map_.width; }
    int height() const { return map_.height; }
    const std::string& name() const { return map_.name; }
    std::int64_t cellsInFile() const { return map_.cellsInFile; }
    // One byte a cell in picture order (the picture's top row first): its class in the view
    // shown, 1 for a barrier and 0 for open ground in the two-colour view.
    const PictureCells& cells() const { return cells_; }
    CellView view() const { return view_; }
    // The copy of the cells follows the view; the states and the history stay as they are.
    void setView(CellView view);
    // The class a cell (index in picture order) would show in the view once painted with value.
    std::uint8_t classAfterPainting(std::uint64_t index, PaintValue value) const;

    // How many cells show each class of the types view, kept up to date by every change.
    const std::array<std::int64_t, kCellClassCount>& typeCounts() const { return typeCounts_; }
    // The type a cell (picture column and row, inside the map) would be saved with, and its
    // four values.
    std::uint32_t typeAt(QPoint cell) const;
    // The type it would be saved with once painted with value.
    std::uint32_t typeAfterPainting(QPoint cell, PaintValue value) const;
    const std::array<std::uint32_t, 4>& valuesAt(QPoint cell) const;

    // A stroke is everything painted between beginStroke and endStroke: one step of the
    // history, if it changed any cell.
    void beginStroke();
    // Paints the cells of cellRect (picture columns and rows; clipped to the map) with value,
    // and marks them painted. Returns the cells it covered.
    QRect paintBlock(const QRect& cellRect, PaintValue value);
    QRect paintBlock(const QRect& cellRect, bool blocked) {
        return paintBlock(cellRect, PaintValue{std::uint8_t(blocked ? 1 : 0)});
    }
    // Paints the cells of a picture row whose bits are set in mask, column c being bit c % 64
    // of word c / 64, as paintBlock paints a block: the many runs of a fill in one go.
    void paintMasked(int row, const std::uint64_t* mask, PaintValue value);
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
    TTileRef cellAt(std::uint64_t index) const;
    // Gives the cells of a picture row from left to right whose bits are set in mask (column c
    // is bit c % 64 of word c / 64; every cell where mask is null) the edit state edit, or the
    // one edits has for the column where edits is given (readable 16 bytes past right), and
    // hands those it changes to step where there is one (with the one edit); says whether any
    // of them changed.
    bool setRowStates(int row, int left, int right, const std::uint64_t* mask, std::uint8_t edit,
                      const std::uint8_t* edits, EditStepBuilder* step);
    // A stroke starts by building its step as it paints, while its blocks come in picture
    // order and never cover a cell twice (a rectangle, a fill). The first that does not
    // turns what it built into remembered states, and the stroke goes on from those.
    bool paintsInOrder(int top, int bottom, int left) const;
    void paintedInOrder(const QRect& block);
    void rememberDirectStep();
    void lostStep();
    void syncTiles() const;
    void rememberBefore(int row, int left, int right);
    void addStrokeToStep(EditStepBuilder& step, int row) const;

    TTessvaleMap map_;
    std::vector<std::uint8_t> states_;  // CellStates.h, in picture order
    PictureCells cells_;
    CellView view_ = CellView::Barriers;
    std::array<std::int64_t, kCellClassCount> typeCounts_{};
    mutable QRect unsynced_;  // the cells whose tiles have yet to follow their states
    EditHistory history_;
    std::uint64_t savedState_ = 0;
    bool stroking_ = false;
    // The stroke in progress: the edit states of every chunk of cells of a row that it
    // touched, as they were before its first change there, packed two a byte. Chunks are
    // taken as they are first touched, so a stroke costs half a byte a cell of the rows it
    // touches at most, and the step is found by comparing them with the states at its end.
    std::unique_ptr<std::uint8_t[]> before_;
    std::vector<std::uint64_t> touched_;  // a bit a chunk
    int chunksPerRow_ = 0;
    int strokeTop_ = 0, strokeBottom_ = -1;  // the picture rows it touched
    bool strokeChanged_ = false;
    bool strokeLost_ = false;  // no memory to remember it: it paints on, but makes no step
    bool direct_ = false;      // the stroke builds its step as it paints
    EditStepBuilder directStep_;
    int directRow_ = -1, directColumn_ = 0;  // the last row painted, and the column after it
    QRect directBounds_;
    std::function<void(const QRect&)> painted_;
    mutable std::array<std::uint32_t, 4> valuesScratch_{};
};

}  // namespace tessvale

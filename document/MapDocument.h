#pragma once

#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CellState.h"
#include "EditHistory.h"
#include "PaintValue.h"
#include "Selection.h"
#include "StrokeSnapshot.h"
#include "uGatPort2.h"

namespace tessvale {

// What the document tells its listeners after cells changed.
struct CellsChanged {
    enum class Why {
        Painted,      // a block of a stroke under way; cells: the block
        StrokeEnded,  // cells: the stroke's bounds; count: the cells it changed
        Undone,       // cells: the bounds of the step undone; count: its cells
        Redone,
    };
    Why why = Why::Painted;
    QRect cells;  // picture columns and rows
    std::uint64_t count = 0;
};

// The open map and everything that follows it: the undo history, how many cells show each
// type, and whether the file on disk holds what is shown. Every edit goes through a stroke:
// between beginStroke and endStroke the tools paint cells' states, and the stroke's end makes
// one step of the history from what it changed. The map is replaced only as a whole
// document, so everything here always belongs to the map.
class MapDocument {
public:
    MapDocument();
    explicit MapDocument(TTessvaleMap map);
    ~MapDocument();
    MapDocument(MapDocument&&) noexcept;
    MapDocument& operator=(MapDocument&&) noexcept;

    // Swaps two documents without allocating: a failed open swaps the old one back. The
    // listeners stay with each object.
    void swap(MapDocument& other) noexcept;

    const TTessvaleMap& map() const { return content_->map; }
    int width() const { return map().width; }
    int height() const { return map().height; }
    const std::string& name() const { return map().name; }
    std::int64_t cellsInFile() const { return map().cellsInFile; }
    // The cells' states in picture order, for pictures to be drawn from.
    StateRows rows() const { return StateRowsOf(map()); }
    // Cells are picture columns and rows inside the map.
    std::uint8_t stateAt(QPoint cell) const { return rows().row(cell.y())[cell.x()]; }
    // How many cells show each class of the types view, kept up to date by every change.
    const std::array<std::int64_t, kCellClassCount>& typeCounts() const {
        return content_->typeCounts;
    }
    // The type the cell would be saved with, now and once painted with value, and its values.
    std::uint32_t typeAt(QPoint cell) const;
    std::uint32_t typeAfterPainting(QPoint cell, PaintValue value) const;
    std::array<std::uint32_t, 4> valuesAt(QPoint cell) const;

    // A stroke is everything painted between beginStroke and endStroke: one step of the
    // history, if it changed any cell.
    void beginStroke();
    // The cells chosen, which every tool's painting keeps to while any are; nothing chosen
    // paints everywhere. Not part of the history: undo and redo leave it as it is.
    const Selection& selection() const { return content_->selection; }
    Selection& selection() { return content_->selection; }

    // Paints the cells of cellRect (clipped to the map and to the selection) with value, and
    // marks them painted. Returns the cells it covered (before the selection's clip).
    QRect paintBlock(const QRect& cellRect, PaintValue value);
    // Paints the cells of a picture row whose bits are set in mask (column c is bit c % 64 of
    // word c / 64) as paintBlock paints a block: the many runs of a fill in one go.
    void paintMasked(int row, const std::uint64_t* mask, PaintValue value);
    // Paints count cells of a picture row from column left on, each with its own type: the
    // type of types[i] (0 to 6), or left as it is where types[i] is above 6 (kKeepCell, say).
    // Cells beyond the map are skipped. Not clipped to the selection: a paste or a move lands
    // anywhere.
    static constexpr std::uint8_t kKeepCell = 0xFF;
    void paintTypes(int row, int left, int count, const std::uint8_t* types);
    // Raises bad_alloc when there is no memory for the step; the stroke stays painted, the
    // history is cleared and the map counts as unsaved.
    void endStroke();
    bool strokeInProgress() const { return content_->stroke.active; }

    using Listener = std::function<void(const CellsChanged&)>;
    void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

    bool canUndo() const { return !strokeInProgress() && content_->history.toUndo() != nullptr; }
    bool canRedo() const { return !strokeInProgress() && content_->history.toRedo() != nullptr; }
    // Put back the cells of the last stroke undone or redone; false when there was none.
    bool undo();
    bool redo();

    // Unsaved: the cells differ from the state last opened or saved.
    bool hasUnsavedChanges() const;
    // Writes the map to path; from then on the state shown is the saved one. A stroke in
    // progress ends first, as one step, and painting goes on as a new stroke.
    void save(const std::string& path);
    // The map's name follows the file it was saved to.
    void rename(std::string name) { content_->map.name = std::move(name); }

    const EditHistory& history() const { return content_->history; }
    void setHistoryLimit(std::size_t bytes) { content_->history.setLimit(bytes); }

private:
    struct Stroke {
        bool active = false;
        bool changed = false;  // some cell took another state
        bool lost = false;     // no memory to keep what it changes: it paints on, but makes no step
        QRect bounds;
        StrokeSnapshot before;
    };
    struct Content {
        TTessvaleMap map;
        std::array<std::int64_t, kCellClassCount> typeCounts{};
        EditHistory history;
        std::uint64_t savedState = 0;
        Stroke stroke;
        Selection selection;
        // A block's row as a mask, and a mask kept to the selection.
        std::vector<std::uint64_t> blockMask, clipped;
    };

    // The states of picture row r.
    std::uint8_t* rowStates(int r) const;
    // Paints columns left to right of picture row r, keeping their states first.
    void paintSpan(int r, int left, int right, PaintValue value);
    void keepBefore(int r, int left, int right);
    void paintRowMasked(int row, const std::uint64_t* mask, PaintValue value);
    void lostStep() noexcept;
    // Makes the stroke's step and brings the counts up to date; returns the cells changed.
    std::uint64_t buildStep(EditStepBuilder& step);
    void countTypes();
    bool replay(bool forward);
    void notify(CellsChanged::Why why, const QRect& cells, std::uint64_t count = 0) const;

    std::unique_ptr<Content> content_;
    std::vector<Listener> listeners_;
};

}  // namespace tessvale

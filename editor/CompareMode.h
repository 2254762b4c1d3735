#pragma once

#include <QString>
#include <cstddef>
#include <memory>

namespace tessvale {

class CompareOverlay;
class OpenMapComparison;
class TfInterface;
struct CellsChanged;

// Compare (D): the open map against another map file. While it is on, the view shows the cells
// that differ as an overlay, status panel 2 counts them, and N and Shift+N scroll from one
// group of them to the next. It follows every stroke, undo and redo; D again, or another map
// opened, ends it.
class CompareMode {
public:
    // Made once the map view and the tool strip are.
    explicit CompareMode(TfInterface& window);
    ~CompareMode();
    CompareMode(const CompareMode&) = delete;
    CompareMode& operator=(const CompareMode&) = delete;

    bool active() const { return comparison_ != nullptr; }
    const OpenMapComparison* comparison() const { return comparison_.get(); }

    // The toggle: asks for the other map and starts, or ends what is on.
    void toggle();
    // Compares the open map with the map file at fileName from now on.
    void start(const std::string& fileName);
    void end();
    // Scrolls the view to the next (step 1) or the previous (-1) group of cells that differ,
    // the largest first, and round again; returns the one shown, if any.
    void showRegion(int step);
    std::size_t regionShown() const { return regionShown_; }

    static QString countText(std::uint64_t cells);

private:
    void cellsChanged(const CellsChanged& change);
    void showCount() const;

    TfInterface& window_;
    CompareOverlay* overlay_ = nullptr;
    std::unique_ptr<OpenMapComparison> comparison_;
    std::size_t regionShown_ = 0;
    bool regionChosen_ = false;  // N or Shift+N was pressed since the start
};

}  // namespace tessvale

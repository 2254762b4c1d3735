#pragma once

#include <array>
#include <memory>

#include "DocumentReach.h"
#include "PaintTool.h"

namespace tessvale {

class CellClip;
class ReachTool;
class StampTool;

enum class ToolKind { Brush, Line, Rectangle, Fill, Select, Wand, Reach };
inline constexpr int kToolCount = 7;

// The painting tools of one document, one of them chosen. A paste to place stands in for the
// chosen tool until it is dropped or another tool is chosen.
class ToolBox {
public:
    explicit ToolBox(MapDocument& document);
    ~ToolBox();

    PaintTool& current() const;
    ToolKind currentKind() const { return current_; }
    PaintTool& tool(ToolKind kind) const { return *tools_[std::size_t(kind)]; }
    void choose(ToolKind kind);
    void mapChanged();
    // Given to every tool.
    void setBrushSize(int size);
    void setView(CellView view);
    // The servers' reading of the document, which the Reach tool and the check list share.
    DocumentReach& reach() { return reach_; }
    ReachTool& reachTool() const;

    // The cells to place with each click from now on, in place of the chosen tool.
    void startStamp(CellClip cells);
    // Says whether there was a paste to place.
    bool dropStamp();
    bool stamping() const { return stamping_; }

private:
    DocumentReach reach_;
    std::array<std::unique_ptr<PaintTool>, kToolCount> tools_;
    std::unique_ptr<StampTool> stamp_;
    ToolKind current_ = ToolKind::Brush;
    bool stamping_ = false;
};

}  // namespace tessvale

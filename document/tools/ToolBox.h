#pragma once

#include <array>
#include <memory>

#include "DocumentReach.h"
#include "PaintTool.h"

namespace tessvale {

enum class ToolKind { Brush, Line, Rectangle, Fill, Reach };
inline constexpr int kToolCount = 5;

class ReachTool;

// The painting tools of one document, one of them chosen.
class ToolBox {
public:
    explicit ToolBox(MapDocument& document);
    ~ToolBox();

    PaintTool& current() const { return *tools_[std::size_t(current_)]; }
    ToolKind currentKind() const { return current_; }
    void choose(ToolKind kind) { current_ = kind; }
    void mapChanged();
    // Given to every tool.
    void setBrushSize(int size);
    void setView(CellView view);
    // The servers' reading of the document, which the Reach tool and the check list share.
    DocumentReach& reach() { return reach_; }
    ReachTool& reachTool() const;

private:
    DocumentReach reach_;
    std::array<std::unique_ptr<PaintTool>, kToolCount> tools_;
    ToolKind current_ = ToolKind::Brush;
};

}  // namespace tessvale

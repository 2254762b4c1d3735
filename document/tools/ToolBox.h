#pragma once

#include <array>
#include <memory>

#include "PaintTool.h"

namespace tessvale {

enum class ToolKind { Brush, Line, Rectangle, Fill };
inline constexpr int kToolCount = 4;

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

private:
    std::array<std::unique_ptr<PaintTool>, kToolCount> tools_;
    ToolKind current_ = ToolKind::Brush;
};

}  // namespace tessvale

#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "PaintTool.h"

namespace tessvale {

enum class ToolKind { Brush, Line, Rectangle, Fill };
inline constexpr int kToolCount = 4;

// The painting tools of one document, one of them chosen.
class ToolBox {
public:
    ToolBox(MapDocument& document, const std::int32_t& brushSize);
    ~ToolBox();

    PaintTool& current() const { return *tools_[std::size_t(current_)]; }
    ToolKind currentKind() const { return current_; }
    void choose(ToolKind kind) { current_ = kind; }
    void mapChanged();

private:
    std::array<std::unique_ptr<PaintTool>, kToolCount> tools_;
    ToolKind current_ = ToolKind::Brush;
};

}  // namespace tessvale

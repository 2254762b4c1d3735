#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

namespace tessvale {

// The blocks painted that the picture has yet to show, gathered so that one event's blocks
// are drawn together: each on its own while they cover little of their bounds (a line of
// squares), their bounds at once where they cover most of them or are many (a fill's rows).
class PaintedBlocks {
public:
    struct Drawing {
        QRect bounds;               // empty when nothing was painted
        std::vector<QRect> blocks;  // empty when the bounds are drawn whole
    };

    // Cells (picture columns and rows) painted.
    void add(const QRect& cells);
    // What to draw, and nothing gathered any more.
    Drawing take();

private:
    std::vector<QRect> blocks_;
    QRect bounds_;
    std::int64_t area_ = 0;
};

}  // namespace tessvale

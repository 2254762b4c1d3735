#pragma once

#include <cstdint>
#include <optional>

namespace tessvale {

// What a press paints into the cells it covers: a cell type, 1 a wall, 0 open ground, or one
// of the other known types 2 to 6. Only those can be made, so no stroke can give a cell a
// state the map does not know. The window chooses it (the right button a wall, the left
// button open ground or the type chosen to paint), never the tool, so a view that paints
// other values needs no new tools.
class PaintValue {
public:
    static constexpr PaintValue Open() { return PaintValue(0); }
    static constexpr PaintValue Wall() { return PaintValue(1); }
    // The value that paints type, for the types a tool may paint (0 to 6).
    static constexpr std::optional<PaintValue> OfType(std::uint32_t type) {
        if (type > kHighestType) {
            return std::nullopt;
        }
        return PaintValue(std::uint8_t(type));
    }

    constexpr std::uint8_t type() const { return type_; }
    constexpr bool blocked() const { return type_ == 1; }
    friend constexpr bool operator==(PaintValue, PaintValue) = default;

private:
    static constexpr std::uint32_t kHighestType = 6;
    explicit constexpr PaintValue(std::uint8_t type) : type_(type) {}
    std::uint8_t type_;
};

}  // namespace tessvale

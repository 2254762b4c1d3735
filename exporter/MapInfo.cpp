/*
 * Builds a map's --info line from its states and type counts, either as text or as compact JSON.
 * JsonString escapes every string, so a path of any bytes still gives valid JSON.
 */
#include "MapInfo.h"

#include <cstdio>

#include "ShownText.h"

namespace tessvale {
namespace {

std::uint64_t BarrierCount(const TMapStates& map) {
    // Type 1 is counted as the barriers; counts without a type 1 give 0.
    for (const auto& [type, count] : map.typeCounts) {
        if (type == 1) {
            return count;
        }
    }
    return 0;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            ++i;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
        } else {
            // A valid sequence, ASCII or multibyte, is copied whole.
            out.append(text, i, length);
            i += length;
        }
    }
    return out + "\"";
}

std::string InfoText(const std::string& path, const TMapStates& map) {
    std::string line = path + ": header";
    char number[32];
    for (const std::uint8_t byte : map.header) {
        std::snprintf(number, sizeof number, " %02X", byte);
        line += number;
    }
    line += "; " + std::to_string(map.width) + " x " + std::to_string(map.height);
    if (map.isShort()) {
        line += "; holds " + std::to_string(map.cellsInFile) + " of " +
                std::to_string(std::int64_t(map.width) * map.height) + " cells";
    }
    line += "; types";
    if (map.typeCounts.empty()) {
        // With no counted types the text reads "types none" instead of ending at "types".
        line += " none";
    }
    const char* separator = " ";
    for (const auto& [type, count] : map.typeCounts) {
        line += separator + std::to_string(type) + ": " + std::to_string(count);
        separator = ", ";
    }
    return line + "; barriers " + std::to_string(BarrierCount(map));
}

std::string InfoJson(const std::string& path, const TMapStates& map) {
    std::string line =
        "{\"path\":" + JsonString(path) + ",\"name\":" + JsonString(map.name) + ",\"header\":[";
    const char* separator = "";
    for (const std::uint8_t byte : map.header) {
        line += separator + std::to_string(byte);
        separator = ",";
    }
    line += "],\"width\":" + std::to_string(map.width) +
            ",\"height\":" + std::to_string(map.height) +
            ",\"cellsInFile\":" + std::to_string(map.cellsInFile) + ",\"types\":{";
    separator = "";
    for (const auto& [type, count] : map.typeCounts) {
        line +=
            separator + std::string("\"") + std::to_string(type) + "\":" + std::to_string(count);
        separator = ",";
    }
    return line + "},\"barriers\":" + std::to_string(BarrierCount(map)) + "}";
}

std::string InfoErrorJson(const std::string& path, const std::string& error) {
    return "{\"path\":" + JsonString(path) + ",\"error\":" + JsonString(error) + "}";
}

}  // namespace tessvale

#include "MapInfo.h"

#include <cstdio>

namespace tessvale {
namespace {

std::uint64_t BarrierCount(const MapCells& map) {
    for (const auto& [type, count] : map.typeCounts) {
        if (type == 1) {
            return count;
        }
    }
    return 0;
}

// The length of the UTF-8 sequence at text[i], or 0 where none begins.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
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
            out.append(text, i, length);
            i += length;
        }
    }
    return out + "\"";
}

std::string InfoText(const std::string& path, const MapCells& map) {
    std::string line = path + ": header";
    char number[32];
    for (const std::uint8_t byte : map.header) {
        std::snprintf(number, sizeof number, " %02X", byte);
        line += number;
    }
    line += "; " + std::to_string(map.width) + " x " + std::to_string(map.height) + "; types";
    if (map.typeCounts.empty()) {
        line += " none";
    }
    const char* separator = " ";
    for (const auto& [type, count] : map.typeCounts) {
        line += separator + std::to_string(type) + ": " + std::to_string(count);
        separator = ", ";
    }
    return line + "; barriers " + std::to_string(BarrierCount(map));
}

std::string InfoJson(const std::string& path, const MapCells& map) {
    std::string line =
        "{\"path\":" + JsonString(path) + ",\"name\":" + JsonString(map.name) + ",\"header\":[";
    const char* separator = "";
    for (const std::uint8_t byte : map.header) {
        line += separator + std::to_string(byte);
        separator = ",";
    }
    line += "],\"width\":" + std::to_string(map.width) +
            ",\"height\":" + std::to_string(map.height) + ",\"types\":{";
    separator = "";
    for (const auto& [type, count] : map.typeCounts) {
        line +=
            separator + std::string("\"") + std::to_string(type) + "\":" + std::to_string(count);
        separator = ",";
    }
    return line + "},\"barriers\":" + std::to_string(BarrierCount(map)) + "}";
}

}  // namespace tessvale

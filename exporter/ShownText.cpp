/*
 * Utf8Length checks one UTF-8 sequence at a position. ShownText rebuilds the text from the
 * sequences found, replacing each invalid byte and each control character.
 */
#include "ShownText.h"

namespace tessvale {

std::size_t Utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    // Only the leads E0, ED, F0 and F4 narrow this range.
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
    // The length is checked before any byte past the lead is read, so a sequence cut off at the
    // end gives 0.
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

std::string ShownText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            shown += "\xEF\xBF\xBD";
            // One byte is replaced and the scan goes on at the next. A trailing "\xE2\x82" thus
            // gives two U+FFFD: the first is cut short, and the second is a lone continuation
            // byte.
            ++i;
        } else if (c < 0x20 || c == 0x7F ||
                   (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
            shown += '?';  // C0, DEL and C1, which some terminals take as CSI and the like
            i += length;
        } else {
            shown.append(text, i, length);
            i += length;
        }
    }
    return shown;
}

}  // namespace tessvale

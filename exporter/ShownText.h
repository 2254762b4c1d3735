#pragma once

// Text as the exporter prints it for people: file names may hold any bytes.

#include <cstddef>
#include <string>

namespace tessvale {

// The length of the UTF-8 sequence at text[i], or 0 where none begins.
std::size_t Utf8Length(const std::string& text, std::size_t i);

// Bytes that are not UTF-8 become U+FFFD, as file managers show them, and control
// characters "?", so that a name can neither split a line nor drive a terminal.
std::string ShownText(const std::string& text);

}  // namespace tessvale

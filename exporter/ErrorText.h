#pragma once

// The exporter's error messages: the editor's own text, then, as a command-line tool's users
// expect, the system's reason where it says more ("I/O error 40 (Too many levels of symbolic
// links)").

#include <exception>
#include <string>

namespace tessvale {

// The message for an error met while reading the map at path.
std::string MapErrorText(const std::exception& error, const std::string& path);

// The message for an error met while writing a picture.
std::string PictureErrorText(const std::exception& error);

// The editor's text for a failed file operation with this errno, and the system's reason
// after it where that says more.
std::string InOutErrorText(int errorNumber, const std::string& path);

}  // namespace tessvale

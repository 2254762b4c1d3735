#pragma once

// The warning the editor gives for a map the file holds only part of.

#include <string>

#include "uGatPort2.h"

namespace tessvale {

std::string ShortMapWarning(const TMapStates& map);

}  // namespace tessvale

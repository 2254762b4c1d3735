#pragma once

#include <QBrush>

namespace tessvale {

// Dashes of four pixels in black and white, fixed to the picture (brush origin 0, 0), so an
// outline shows on any colour and its dashes stay put as it moves.
const QBrush& OverlayDashes();

}  // namespace tessvale

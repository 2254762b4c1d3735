#pragma once

class QMessageBox;

namespace tessvale {

// Widens a message box to at least the width its caption needs in a window manager's title
// bar, beside that bar's own buttons. Qt sizes a box by its text and leaves only a little
// room for the caption, so a short message cut the title to its first letter.
void KeepRoomForCaption(QMessageBox& box);

// The width a box needs for its caption.
int CaptionRoom(const QMessageBox& box);

}  // namespace tessvale

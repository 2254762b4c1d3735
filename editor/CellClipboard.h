#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "CellClip.h"
#include "StateColours.h"

class QMimeData;

namespace tessvale {

// The forms a copy of cells takes on the system clipboard, so that it pastes into a second
// window of ours, into an image editor and into a spreadsheet:
//   application/x-tessvale-cells  width and height (uint32, little endian), a byte a cell
//                                 (1 part of the copy, 0 not), then a uint32 a cell, its type;
//                                 cells row by row from the top of the picture
//   image/png                     the cells as the view shows them, others transparent
//   text/plain                    a line a picture row, types in decimal between tabs, cells
//                                 not part of the copy empty
inline constexpr char kCellsMimeType[] = "application/x-tessvale-cells";

// A pixel a cell, in the view's colours; cells not part of the copy transparent.
QImage CellsPicture(const CellClip& cells, const StateColours& colours);
QByteArray CellsAsBytes(const CellClip& cells);
QString CellsAsText(const CellClip& cells);
// The three forms, each made once a program asks for it.
QMimeData* CellsAsMimeData(CellClip cells, const StateColours& colours);

// What a paste finds: cells, or what is wrong with what there is.
struct PastedCells {
    std::optional<CellClip> cells;
    QString problem;
};
PastedCells CellsFromBytes(const QByteArray& bytes);
PastedCells CellsFromText(const QString& text);
// Our own form first, then text; nothing usable says so.
PastedCells CellsFromMimeData(const QMimeData* data);

}  // namespace tessvale

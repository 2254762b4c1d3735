#pragma once

#include <QPoint>
#include <QString>

class QMimeData;

namespace tessvale {

class TfInterface;

// What the window's keys do with the selection and the clipboard: select all or nothing,
// copy, cut and delete the selected cells, paste (floating, or in place) from the system
// clipboard, move the selected cells by key, and pick the Paint type from the map.
class SelectionCommands {
public:
    explicit SelectionCommands(TfInterface& window);
    SelectionCommands(const SelectionCommands&) = delete;
    SelectionCommands& operator=(const SelectionCommands&) = delete;

    void selectAll();
    void selectNone();
    // Each one step of the history where it changes cells.
    void copy();
    void cut();
    void deleteCells();
    void paste();
    void pasteInPlace();
    // The selected cells go by offset cells: while the select tool is chosen.
    void moveBy(QPoint offset);
    // The type of the cell (picture column and row) becomes the Paint type where the left
    // button may paint it; otherwise the status bar says why not.
    void pickType(QPoint cell);
    // Key I: the cell under the pointer, with a painting tool in the types view.
    void pickTypeUnderPointer();

private:
    bool ready() const;
    void say(const QString& text) const;

    TfInterface& window_;
    // The last copy made here, while the clipboard holds it, and its top-left cell.
    QMimeData* copied_ = nullptr;
    QPoint copiedAt_;
};

}  // namespace tessvale

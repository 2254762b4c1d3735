#pragma once

#include <QComboBox>

namespace tessvale {

// A drop-down list with an edit field that reports only the choice of an item: picked from
// the list, or typed, where text that begins an item's text (in any case) chooses the
// first such item at once. Undo and redo keys are left to the window: there is no typing
// worth taking back here. Enter or Escape in the edit field, or the field losing the keyboard,
// end the typing: the field shows the current item's text again (or the placeholder), and
// Enter and Escape hand the keyboard back (editingDone).
class DropDownBox : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownBox(QWidget* parent = nullptr);

    // Shows a text of its own with no item chosen, such as "(Zoom Level)". Where the box is
    // too narrow for it in the system's font, its edit field takes a smaller size of that font.
    void showPlaceholder(const QString& text);

    // The current item's text in the edit field, or the placeholder with none chosen.
    void showCurrentText();

signals:
    void selected(int index);
    // Enter or Escape ended the typing: the owner takes the keyboard back.
    void editingDone();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void completeTypedText(const QString& text);
    void fitPlaceholder();

    QString placeholder_;
};

}  // namespace tessvale

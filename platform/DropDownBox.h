#pragma once

#include <QComboBox>

namespace tessvale {

// A drop-down list with an edit field that reports only the choice of an item: picked from
// the list, or typed, where text that begins an item's text (in any case) chooses the
// first such item at once.
class DropDownBox : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownBox(QWidget* parent = nullptr);

    // Shows a text of its own with no item chosen, such as "(Zoom Level)". Where the box is
    // too narrow for it in the system's font, its edit field takes a smaller size of that font.
    void showPlaceholder(const QString& text);

signals:
    void selected(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void completeTypedText(const QString& text);
    void fitPlaceholder();

    QString placeholder_;
};

}  // namespace tessvale

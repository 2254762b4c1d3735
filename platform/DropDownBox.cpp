#include "DropDownBox.h"

#include <QLineEdit>

namespace tessvale {

DropDownBox::DropDownBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // our own completion below chooses the item as well
    connect(this, &QComboBox::activated, this, &DropDownBox::selected);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DropDownBox::completeTypedText);
}

void DropDownBox::showPlaceholder(const QString& text) {
    setCurrentIndex(-1);
    setEditText(text);
    lineEdit()->setCursorPosition(0);  // a text wider than the box shows its beginning
}

void DropDownBox::completeTypedText(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    for (int i = 0; i < count(); ++i) {
        const QString item = itemText(i);
        if (item.startsWith(text, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            // Keep the typed part and select the completed rest, as completion shows it.
            lineEdit()->setSelection(int(text.size()), int(item.size() - text.size()));
            emit selected(i);
            return;
        }
    }
}

}  // namespace tessvale

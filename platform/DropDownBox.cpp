#include "DropDownBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace tessvale {

DropDownBox::DropDownBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // our own completion below chooses the item as well
    connect(this, &QComboBox::activated, this, &DropDownBox::selected);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DropDownBox::completeTypedText);
    lineEdit()->installEventFilter(this);
}

namespace {

bool IsUndoOrRedoKey(const QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
           key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

}  // namespace

// The key is not claimed, so the window's shortcut takes it; the box hands it to its edit
// field itself, so both places let it pass.
bool DropDownBox::event(QEvent* event) {
    if (IsUndoOrRedoKey(event)) {
        event->ignore();
        return true;
    }
    return QComboBox::event(event);
}

bool DropDownBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        if (IsUndoOrRedoKey(event)) {
            event->ignore();
            return true;
        }
        // Escape is also the window's key (it drops a drag); in the field it ends the typing.
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<const QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                showCurrentText();
                emit editingDone();
                return true;
            }
        }
        // Not when the box's own list takes the keyboard: the typing goes on there.
        if (event->type() == QEvent::FocusOut &&
            static_cast<const QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            showCurrentText();
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void DropDownBox::showCurrentText() {
    const int index = currentIndex();
    if (index >= 0) {
        setEditText(itemText(index));
    } else if (!placeholder_.isEmpty()) {
        setEditText(placeholder_);
    }
    lineEdit()->setCursorPosition(0);
}

void DropDownBox::showPlaceholder(const QString& text) {
    placeholder_ = text;
    fitPlaceholder();
    setCurrentIndex(-1);
    setEditText(text);
    lineEdit()->setCursorPosition(0);  // a text still wider than the box shows its beginning
}

void DropDownBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    fitPlaceholder();
}

void DropDownBox::fitPlaceholder() {
    if (placeholder_.isEmpty()) {
        return;
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The edit field as the style places it, less the line edit's own margin of 2 a side.
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int room = field.width() - 4;
    QFont fitted = font();
    fitted.setPixelSize(QFontInfo(fitted).pixelSize());
    while (fitted.pixelSize() > 8 && QFontMetrics(fitted).horizontalAdvance(placeholder_) > room) {
        fitted.setPixelSize(fitted.pixelSize() - 1);
    }
    lineEdit()->setFont(fitted);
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

#pragma once

// Answers the real Qt dialogs from inside their own event loops.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "QtPrinters.h"

namespace tessvale::testing {

namespace detail {

template <class Dialog, class Answer>
void AnswerWhenUp(Answer answer, int triesLeft) {
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, [answer, triesLeft] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (dialog == nullptr || !dialog->isVisible()) {
            if (triesLeft > 0) {
                AnswerWhenUp<Dialog>(answer, triesLeft - 1);  // another dialog is closing
                return;
            }
            ADD_FAILURE() << "expected a " << Dialog::staticMetaObject.className() << ", found "
                          << (modal != nullptr ? modal->metaObject()->className() : "none");
        } else {
            answer(dialog);
        }
        if (auto* open = qobject_cast<QDialog*>(modal); open != nullptr && open->isVisible()) {
            open->reject();
        }
    });
}

}  // namespace detail

// Answers the next modal dialog, which must be a Dialog, once it is up (waiting up to five
// seconds for it). Whatever the answer does, an assertion that returns early included, the
// dialog is closed afterwards: a dialog that is missing or wrong fails the test instead of
// hanging it. An answer may call this again for a dialog that follows its own.
template <class Dialog, class Answer>
void AnswerNextDialog(Answer answer) {
    detail::AnswerWhenUp<Dialog>(std::move(answer), 500);
}

}  // namespace tessvale::testing

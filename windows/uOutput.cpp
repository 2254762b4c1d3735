/*
 * Builds a top-level window holding one wrapping memo, and heads the memo with a comma-separated
 * row of map and picture coordinates.
 */
#include "uOutput.h"

namespace tessvale {

Toutput::Toutput(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("output");
    setWindowTitle("output");
    resize(655, 696);

    memo = new QPlainTextEdit(this);
    memo->setObjectName("memo");
    memo->setGeometry(8, 8, 625, 313);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    FormCreate();
}

void Toutput::FormCreate() {
    // Clearing first means a repeat call leaves a single header line.
    memo->clear();
    memo->appendPlainText("map x, map y, bmp x1, bmp y1, bmp x2, bmp y2");
}

}  // namespace tessvale

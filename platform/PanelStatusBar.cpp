/*
 * Builds a status bar of plain-text label panels that all share one fixed width, then lets a
 * panel's width or alignment change by index.
 */
#include "PanelStatusBar.h"

namespace tessvale {

PanelStatusBar::PanelStatusBar(int panelCount, int panelWidth, QWidget* parent)
    : QStatusBar(parent) {
    for (int i = 0; i < panelCount; ++i) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);  // a file name is shown as typed, never as markup
        label->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setFixedWidth(panelWidth);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        addWidget(label);
        panels_.push_back(label);
    }
}

void PanelStatusBar::setPanelLeastWidth(int index, int width) {
    QLabel* label = panel(index);
    label->setMinimumWidth(width);
    // setFixedWidth in the constructor also capped the maximum width, so lifting that cap lets the
    // label grow to fit its text.
    label->setMaximumWidth(QWIDGETSIZE_MAX);
}

void PanelStatusBar::setPanelAlignment(int index, Qt::Alignment alignment) {
    // Callers set only the horizontal alignment; vertical centring is always kept.
    panel(index)->setAlignment(alignment | Qt::AlignVCenter);
}

}  // namespace tessvale

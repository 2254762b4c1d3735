#include "CaptionRoom.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

namespace tessvale {

// Title bars draw in a font of their own, often bold and larger than the box's: a quarter
// more than the caption in Qt's title-bar font, and room for an icon and three buttons.
int CaptionRoom(const QMessageBox& box) {
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    const int button = std::max(box.style()->pixelMetric(QStyle::PM_TitleBarHeight), 24);
    return metrics.horizontalAdvance(box.windowTitle()) * 5 / 4 + 4 * button + 16;
}

// The box takes its width from its layout when it is shown; a spacer as wide as the caption
// needs keeps the layout at least that wide.
void KeepRoomForCaption(QMessageBox& box) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        const int room = CaptionRoom(box) - margins.left() - margins.right();
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

}  // namespace tessvale

#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

namespace tessvale {

// An icon of the tool strip, as scripts/make-resources draws it at 16, 24 and 32 pixels: brush,
// line, rectangle, fill, select, wand, reach, heights, check, compare and types.
inline QIcon ToolIcon(const char* name) {
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        icon.addFile(QString(":/tools/%1-%2.png").arg(QLatin1String(name)).arg(size),
                     QSize(size, size));
    }
    return icon;
}

}  // namespace tessvale

#pragma once

#include <QPlainTextEdit>
#include <QWidget>

namespace tessvale {

// A debugging aid: its memo is headed for a table of map cells against their rectangles in an
// exported picture. The program never shows it.
class Toutput : public QWidget {
    Q_OBJECT
public:
    // A parent only owns the window: it stays a top-level window of its own.
    explicit Toutput(QWidget* parent = nullptr);

    void FormCreate();

    QPlainTextEdit* memo;
};

}  // namespace tessvale

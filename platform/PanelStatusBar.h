#pragma once

#include <QLabel>
#include <QStatusBar>
#include <vector>

namespace tessvale {

// A status bar divided into panels of fixed width, each showing one text.
class PanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    PanelStatusBar(int panelCount, int panelWidth, QWidget* parent = nullptr);

    int panelCount() const { return int(panels_.size()); }
    QLabel* panel(int index) const { return panels_.at(std::size_t(index)); }
    QString panelText(int index) const { return panel(index)->text(); }
    void setPanelText(int index, const QString& text) { panel(index)->setText(text); }
    void setPanelWidth(int index, int width) { panel(index)->setFixedWidth(width); }
    // The panel is at least this wide and grows to show its whole text.
    void setPanelLeastWidth(int index, int width);
    void setPanelAlignment(int index, Qt::Alignment alignment);

private:
    std::vector<QLabel*> panels_;
};

}  // namespace tessvale

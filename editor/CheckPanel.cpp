#include "CheckPanel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "DocumentReach.h"
#include "MapView.h"
#include "PreviewOutline.h"
#include "ReachAnalysis.h"
#include "ToolStrip.h"
#include "uInterface.h"

namespace tessvale {
namespace {

constexpr int kPanelWidth = 260;
// A map of noise may have findings by the thousand; past this the list says how many more.
constexpr int kMostListed = 1000;
// Outlining more rectangles than this costs more than it shows: the bounds stand for them.
constexpr std::size_t kMostOutlined = 20000;

QIcon LevelMark(FindingLevel level) {
    const QStyle::StandardPixmap mark = level == FindingLevel::Error ? QStyle::SP_MessageBoxCritical
                                        : level == FindingLevel::Warning
                                            ? QStyle::SP_MessageBoxWarning
                                            : QStyle::SP_MessageBoxInformation;
    return QApplication::style()->standardIcon(mark);
}

QString Counted(std::size_t count, const char* word) {
    return QString("%1 %2%3").arg(count).arg(word).arg(count == 1 ? "" : "s");
}

}  // namespace

CheckPanel::CheckPanel(TfInterface& window, QWidget* parent) : window_(window) {
    panel_ = new QWidget(parent);
    panel_->setObjectName("checkPanel");
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(4, 4, 4, 4);
    summary_ = new QLabel(panel_);
    summary_->setObjectName("checkSummary");
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    list_ = new QListWidget(panel_);
    list_->setObjectName("checkList");
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    layout->addWidget(summary_);
    layout->addWidget(list_, 1);
    panel_->hide();
    outline_ = &window.mapView().addOverlay(std::make_unique<PreviewOutline>());
    QObject::connect(list_, &QListWidget::itemClicked, panel_,
                     [this](QListWidgetItem* item) { showFinding(list_->row(item)); });
}

bool CheckPanel::shown() const {
    return window_.toolCheck->isChecked();
}

int CheckPanel::takenWidth() const {
    return shown() ? kPanelWidth : 0;
}

void CheckPanel::place(const QRect& area) {
    panel_->setGeometry(area.right() + 1 - kPanelWidth, area.top(), kPanelWidth, area.height());
}

void CheckPanel::toggled() {
    panel_->setVisible(shown());
    if (!shown()) {
        outline_->setCells(QRegion());
    }
    window_.FormResize();
    refresh();
}

void CheckPanel::refresh() {
    if (!shown()) {
        return;
    }
    if (!window_.mapLoaded) {
        list_->clear();
        findings_.clear();
        outline_->setCells(QRegion());
        summary_->setText("No map open.");
        return;
    }
    const ReachAnalysis& analysis = window_.mapView().reach().analysis();
    // A new zoom or an edit that changed none of them keeps the list and its outline.
    const std::size_t listed = std::min<std::size_t>(analysis.findings().size(), kMostListed);
    if (list_->count() > 0 &&
        std::equal(findings_.begin(), findings_.end(), analysis.findings().begin(),
                   analysis.findings().begin() + std::ptrdiff_t(listed)) &&
        findings_.size() == listed && lastTotal_ == analysis.findings().size() &&
        lastRegions_ == analysis.regions().size()) {
        return;
    }
    lastTotal_ = analysis.findings().size();
    lastRegions_ = analysis.regions().size();
    list_->clear();
    findings_.clear();
    outline_->setCells(QRegion());
    std::size_t counts[3] = {};
    for (const Finding& finding : analysis.findings()) {
        ++counts[int(finding.level)];
    }
    summary_->setText(QString("%1; %2, %3, %4")
                          .arg(Counted(analysis.regions().size(), "region"))
                          .arg(Counted(counts[0], "error"))
                          .arg(Counted(counts[1], "warning"))
                          .arg(Counted(counts[2], "note")));
    for (const Finding& finding : analysis.findings()) {
        if (int(findings_.size()) == kMostListed) {
            list_->addItem(
                QString("... and %1 more").arg(analysis.findings().size() - findings_.size()));
            break;
        }
        findings_.push_back(finding);
        auto* item = new QListWidgetItem(
            LevelMark(finding.level),
            QString("%1 %2 at %3,%4: %5")
                .arg(FindingLevelName(finding.level), FindingKindName(finding.kind))
                .arg(finding.anchor.x)
                .arg(finding.anchor.y)
                .arg(QString::fromStdString(finding.detail)));
        list_->addItem(item);
    }
    if (findings_.empty()) {
        list_->addItem("Nothing found: every passable cell is where players can stand.");
    }
}

void CheckPanel::showFinding(int row) {
    if (row < 0 || row >= int(findings_.size())) {
        return;
    }
    const Finding& finding = findings_[std::size_t(row)];
    const std::vector<QRect> cells = window_.mapView().reach().analysis().findingCells(finding);
    QRegion outlined;
    if (cells.size() > kMostOutlined) {
        outlined = finding.bounds;
    } else if (finding.kind == FindingKind::CornerOnly) {
        for (const QRect& rect : cells) {
            outlined += rect;
        }
    } else {
        // Runs of rows, top down and left to right, none touching another of its row: a
        // region can take them as they are.
        outlined.setRects(cells.data(), int(cells.size()));
    }
    window_.mapView().scrollToCells(finding.bounds);
    outline_->setCells(outlined);
}

}  // namespace tessvale

namespace tessvale {

QRegion CheckPanel::outlinedCells() const {
    return outline_->cells();
}

}  // namespace tessvale

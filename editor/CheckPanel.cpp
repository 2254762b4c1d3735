/*
 * Lists what the reach analysis finds in the open map, and the map's regions, beside the view, and
 * outlines the cells of a row that is clicked. The window lays the panel out through takenWidth
 * and place, and calls refresh after the map changes. refresh copies at most kMostListed findings
 * and regions into findings_ and regions_, and builds rows_ with one entry for each list row.
 * showRow uses rows_ to see what a clicked row stands for, asks the analysis for its cells and
 * hands them to the outline overlay in the map view. Hiding the panel through toggled clears that
 * outline.
 */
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
#include "ServerCoordinates.h"
#include "ToolStrip.h"
#include "uInterface.h"

namespace tessvale {
namespace {

// This is also the width takenWidth reports, so the view's layout and place agree on how much of
// the right side the panel covers.
constexpr int kPanelWidth = 260;
// A map of noise may have findings and regions by the thousand; past this many of each the
// list says how many more.
constexpr int kMostListed = 1000;
// Outlining more rectangles than this costs more than it shows: the bounds stand for them.
constexpr std::size_t kMostOutlined = 20000;

// Errors and warnings get the style's critical and warning icons; any other level gets the
// information icon.
QIcon LevelMark(FindingLevel level) {
    const QStyle::StandardPixmap mark = level == FindingLevel::Error ? QStyle::SP_MessageBoxCritical
                                        : level == FindingLevel::Warning
                                            ? QStyle::SP_MessageBoxWarning
                                            : QStyle::SP_MessageBoxInformation;
    return QApplication::style()->standardIcon(mark);
}

// Adds a plain s for plurals: Counted(1, "region") gives "1 region", and Counted(0, "error") gives
// "0 errors".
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
    // The outline is handed to the map view as an overlay; the panel keeps only a pointer to it.
    outline_ = &window.mapView().addOverlay(std::make_unique<PreviewOutline>());
    // panel_ is the context object, so the connection ends when that widget is destroyed.
    QObject::connect(list_, &QListWidget::itemClicked, panel_,
                     [this](QListWidgetItem* item) { showRow(list_->row(item)); });
}

bool CheckPanel::shown() const {
    return window_.toolCheck->isChecked();
}

int CheckPanel::takenWidth() const {
    return shown() ? kPanelWidth : 0;
}

void CheckPanel::place(const QRect& area) {
    // The panel's right edge meets the area's: with area.right() at 999, the panel spans x 740 to
    // 999.
    panel_->setGeometry(area.right() + 1 - kPanelWidth, area.top(), kPanelWidth, area.height());
}

void CheckPanel::toggled() {
    panel_->setVisible(shown());
    // While hidden, no outline may stay on the map.
    if (!shown()) {
        outline_->setCells(QRegion());
    }
    // Lays the view out again, which now gets 260 or 0 from takenWidth.
    window_.FormResize();
    refresh();
}

void CheckPanel::refresh() {
    // While hidden, the list goes stale; toggled refreshes it once it is shown again.
    if (!shown()) {
        return;
    }
    if (!window_.mapLoaded) {
        list_->clear();
        findings_.clear();
        regions_.clear();
        rows_.clear();
        outline_->setCells(QRegion());
        summary_->setText("No map open.");
        return;
    }
    const ReachAnalysis& analysis = window_.mapView().reach().analysis();
    // A new zoom or an edit that changed none of them keeps the list and its outline.
    const auto& findings = analysis.findings();
    const auto& regions = analysis.regions();
    const std::size_t findingsListed = std::min<std::size_t>(findings.size(), kMostListed);
    const std::size_t regionsListed = std::min<std::size_t>(regions.size(), kMostListed);
    // If the totals and the listed prefix are both unchanged, the list would not change either.
    // The count check keeps the first fill from being skipped: once a map is open, any fill leaves
    // at least one row.
    if (list_->count() > 0 && lastTotal_ == findings.size() && lastRegions_ == regions.size() &&
        std::equal(findings_.begin(), findings_.end(), findings.begin(),
                   findings.begin() + std::ptrdiff_t(findingsListed)) &&
        std::equal(regions_.begin(), regions_.end(), regions.begin(),
                   regions.begin() + std::ptrdiff_t(regionsListed))) {
        return;
    }
    lastTotal_ = findings.size();
    lastRegions_ = regions.size();
    list_->clear();
    findings_.assign(findings.begin(), findings.begin() + std::ptrdiff_t(findingsListed));
    regions_.assign(regions.begin(), regions.begin() + std::ptrdiff_t(regionsListed));
    rows_.clear();
    outline_->setCells(QRegion());
    // Indexed by the level's value over all findings, not just the listed ones; the summary reads
    // 0 as errors, 1 as warnings and 2 as notes.
    std::size_t counts[3] = {};
    for (const Finding& finding : findings) {
        ++counts[int(finding.level)];
    }
    summary_->setText(QString("%1; %2, %3, %4")
                          .arg(Counted(regions.size(), "region"))
                          .arg(Counted(counts[0], "error"))
                          .arg(Counted(counts[1], "warning"))
                          .arg(Counted(counts[2], "note")));
    // Text rows get a Row of -1, -1, so rows_ stays in step with the list and showRow ignores
    // them.
    const auto addText = [this](const QString& text) {
        list_->addItem(text);
        rows_.push_back({});
    };
    for (std::size_t i = 0; i < findings_.size(); ++i) {
        const Finding& finding = findings_[i];
        list_->addItem(new QListWidgetItem(
            LevelMark(finding.level),
            QString("%1 %2 at %3,%4: %5")
                .arg(FindingLevelName(finding.level), FindingKindName(finding.kind))
                .arg(finding.anchor.x)
                .arg(finding.anchor.y)
                .arg(QString::fromStdString(finding.detail))));
        rows_.push_back({int(i), -1});
    }
    // For example, 2500 findings list 1000 rows, then "... and 1500 more findings".
    if (findings.size() > findingsListed) {
        addText(QString("... and %1 more findings").arg(findings.size() - findingsListed));
    }
    if (findings.empty()) {
        addText("Nothing found: every passable cell is where players can stand.");
    }
    const int height = window_.document.height();
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        const Region& region = regions_[i];
        // Server rows count from the bottom, so the picture's bottom row gives the low y and its
        // top row the high y.
        const ServerCell low = ServerCellOf(region.bounds.left(), region.bounds.bottom(), height);
        const ServerCell high = ServerCellOf(region.bounds.right(), region.bounds.top(), height);
        list_->addItem(QString("region %1 of %2 at %3,%4: x %5-%6, y %7-%8")
                           .arg(i + 1)
                           .arg(Counted(region.cells, "cell"))
                           .arg(region.anchor.x)
                           .arg(region.anchor.y)
                           .arg(low.x)
                           .arg(high.x)
                           .arg(low.y)
                           .arg(high.y));
        rows_.push_back({-1, int(i)});
    }
    if (regions.size() > regionsListed) {
        addText(QString("... and %1 more regions").arg(regions.size() - regionsListed));
    }
}

void CheckPanel::showRow(int row) {
    if (row < 0 || row >= int(rows_.size())) {
        return;
    }
    const Row shows = rows_[std::size_t(row)];
    if (shows.finding < 0 && shows.region < 0) {
        return;
    }
    const ReachAnalysis& analysis = window_.mapView().reach().analysis();
    const bool isFinding = shows.finding >= 0;
    const Finding* finding = isFinding ? &findings_[std::size_t(shows.finding)] : nullptr;
    const QRect bounds = isFinding ? finding->bounds : regions_[std::size_t(shows.region)].bounds;
    // The cells come from the current analysis by the listed index; regions_ holds its first
    // entries, in its order, as of the last refresh.
    const std::vector<QRect> cells =
        isFinding ? analysis.findingCells(*finding) : analysis.regionCells(shows.region);
    QRegion outlined;
    // Past 20000 rectangles, only the bounding rectangle is outlined.
    if (cells.size() > kMostOutlined) {
        outlined = bounds;
    } else if (isFinding && finding->kind == FindingKind::CornerOnly) {
        for (const QRect& rect : cells) {
            outlined += rect;
        }
    } else {
        // Runs of rows, top down and left to right, none touching another of its row: a
        // region can take them as they are.
        outlined.setRects(cells.data(), int(cells.size()));
    }
    // Scrolls the cells into view first, then outlines them.
    window_.mapView().scrollToCells(bounds);
    outline_->setCells(outlined);
}

}  // namespace tessvale

namespace tessvale {

// Returns whatever the overlay holds, which is empty after a hide or a rebuild of the list.
QRegion CheckPanel::outlinedCells() const {
    return outline_->cells();
}

}  // namespace tessvale

#include "uInterface.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <iterator>

#include "CellTypesPanel.h"
#include "CheckPanel.h"
#include "Choices.h"
#include "ColorSwatch.h"
#include "CompareMode.h"
#include "DropDownBox.h"
#include "FileCommands.h"
#include "HandlerGuard.h"
#include "HeightsPanel.h"
#include "ImageView.h"
#include "MapView.h"
#include "OnFailure.h"
#include "PanelStatusBar.h"
#include "SelectionCommands.h"
#include "ToolStrip.h"

namespace tessvale {
namespace {

constexpr int kStatusBarHeight = 25;

template <class Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

template <class Choice, std::size_t N>
QStringList TextsOf(const Choice (&choices)[N]) {
    QStringList texts;
    for (const Choice& choice : choices) {
        texts << QString::fromLatin1(choice.text);
    }
    return texts;
}

// The one local .gat file a drag carries, or nothing.
QString DroppedMapPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().constFirst();
    const QString path = url.toLocalFile();
    if (!url.isLocalFile() || !path.endsWith(".gat", Qt::CaseInsensitive)) {
        return {};
    }
    return path;
}

}  // namespace

TfInterface::TfInterface(QWidget* parent) : QMainWindow(parent), dialogs_(new QtDialogs) {
    setObjectName("fInterface");
    setWindowTitle("Tessvale");
    // The layout's sizes were made for a font 11 pixels high (8 point at 96 dpi).
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    createMenu();
    createLayout();
    connectHandlers();
    createWindowKeys();
    FormCreate();
    setAcceptDrops(true);
}

TfInterface::~TfInterface() = default;

void TfInterface::setDialogs(std::unique_ptr<Dialogs> dialogs) {
    dialogs_ = std::move(dialogs);
}

void TfInterface::createMenu() {
    menu = Named(menuBar(), "menu");
    auto addItem = [](QMenu* heading, const char* name, const char* caption, bool enabled) {
        QAction* item = Named(heading->addAction(QString::fromLatin1(caption)), name);
        item->setEnabled(enabled);
        return item;
    };
    muFile = Named(menu->addMenu("File"), "muFile");
    mnOpen_ = addItem(muFile, "mnOpen_", "Open...", true);
    mnSave_ = addItem(muFile, "mnSave_", "Save...", false);
    mnExit = addItem(muFile, "mnExit", "Exit", true);
    muExtras = Named(menu->addMenu("Extras"), "muExtras");
    mnExportAsImage = addItem(muExtras, "mnExportAsImage", "Export as image...", true);
    mnExportAsText = addItem(muExtras, "mnExportAsText", "Export as text...", true);
    mnRestoreOriginal = addItem(muExtras, "mnRestoreOriginal", "Restore original map", false);
    muAbout = Named(menu->addMenu("About"), "muAbout");
    mnOverview = addItem(muAbout, "mnOverview", "Overview", false);
    mnInstructions = addItem(muAbout, "mnInstructions", "Instructions", false);
    mnAbout = addItem(muAbout, "mnAbout", "About", true);
}

// Positions and sizes as laid out at 96 dpi; FormResize keeps the view and the zoom
// controls in place as the window changes size.
void TfInterface::createLayout() {
    client_ = new QWidget(this);
    setCentralWidget(client_);
    client_->installEventFilter(this);

    mapView_ = std::make_unique<MapView>(*this, client_);
    mapDisplay = mapView_->widget();
    mapDisplay->setGeometry(0, 40, 481, 489);

    toolPanel = Named(new QFrame(client_), "toolPanel");
    toolPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    toolPanel->setGeometry(0, 0, 678, 41);
    // The panel's last pixel row and the view's first overlap; the view's picture stays on top.
    mapDisplay->raise();

    Foreground = Named(new ColorSwatch(toolPanel), "Foreground");
    Foreground->setGeometry(8, 8, 25, 25);
    Foreground->setToolTip("Open Space Color (walkable)");
    Background = Named(new ColorSwatch(toolPanel), "Background");
    Background->setGeometry(40, 8, 25, 25);
    Background->setToolTip("Barrier Color (unwalkable)");

    WarningLabel =
        Named(new QLabel("Warning! Memory usage is related to zoom!", toolPanel), "WarningLabel");
    WarningLabel->setTextFormat(Qt::PlainText);
    WarningLabel->setGeometry(168, 8, 209, 13);
    // Where the system's font runs wider than the one the layout was made for, the label
    // takes a smaller size of it rather than lose the end of its text.
    for (QFont narrower = WarningLabel->font();
         narrower.pixelSize() > 8 && WarningLabel->sizeHint().width() > WarningLabel->width();) {
        narrower.setPixelSize(narrower.pixelSize() - 1);
        WarningLabel->setFont(narrower);
    }
    WarningLabel->setToolTip(
        "The larger the image you display, the more ram it will consume. This is generally "
        "around 20 mb.");

    BrushSize = Named(new DropDownBox(toolPanel), "BrushSize");
    BrushSize->setGeometry(72, 8, 89, 21);
    BrushSize->addItems(TextsOf(kBrushSizes));
    BrushSize->showPlaceholder("(Brush Size)");
    BrushSize->setToolTip("Brush Size (in tiles)");

    ZoomLevel = Named(new DropDownBox(toolPanel), "ZoomLevel");
    ZoomLevel->setGeometry(384, 8, 89, 21);
    ZoomLevel->addItems(TextsOf(kZoomLevels));
    ZoomLevel->showPlaceholder("(Zoom Level)");
    ZoomLevel->setToolTip("Zoom Size (pixels per tile)");
    ZoomLevel->setMaxVisibleItems(8);

    setTabOrder(mapDisplay, BrushSize);
    setTabOrder(BrushSize, ZoomLevel);

    statusBar = Named(new PanelStatusBar(3, 50, this), "statusBar");
    statusBar->setFixedHeight(kStatusBarHeight);
    statusBar->installEventFilter(this);
    setStatusBar(statusBar);

    files_ = std::make_unique<FileCommands>(*this);
    selectionCommands_ = std::make_unique<SelectionCommands>(*this);
    cellTypes_ = std::make_unique<CellTypesPanel>(*this);
    PaintType = cellTypes_->paintTypeButton();
    typeLegend = cellTypes_->legend();
    heights_ = std::make_unique<HeightsPanel>(*this);
    heightLegend = heights_->legend();
    toolStrip = new ToolStrip(PaintType, this, toolPanel);
    toolBrush = toolStrip->toolButton(ToolKind::Brush);
    toolLine = toolStrip->toolButton(ToolKind::Line);
    toolRectangle = toolStrip->toolButton(ToolKind::Rectangle);
    toolFill = toolStrip->toolButton(ToolKind::Fill);
    toolSelect = toolStrip->toolButton(ToolKind::Select);
    toolWand = toolStrip->toolButton(ToolKind::Wand);
    toolReach = toolStrip->toolButton(ToolKind::Reach);
    toolCellTypes = toolStrip->cellTypesToggle();
    toolHeights = toolStrip->heightsToggle();
    toolCheck = toolStrip->checkToggle();
    toolCompare = toolStrip->compareToggle();
    compare_ = std::make_unique<CompareMode>(*this);
    toolStrip->placeBetween(BrushSize->geometry().right() + 1, WarningLabel->x());
    check_ = std::make_unique<CheckPanel>(*this, client_);

    setMinimumSize(500, 450);
    setClientSize(678, 642);
}

void TfInterface::connectHandlers() {
    auto onClick = [this](QAction* item, void (TfInterface::*handler)()) {
        connect(item, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    };
    onClick(mnOpen_, &TfInterface::mnOpen_Click);
    onClick(mnSave_, &TfInterface::mnSave_Click);
    onClick(mnExit, &TfInterface::mnExitClick);
    onClick(mnExportAsImage, &TfInterface::mnExportAsImageClick);
    onClick(mnExportAsText, &TfInterface::mnExportAsTextClick);
    onClick(mnAbout, &TfInterface::mnAboutClick);

    connect(ZoomLevel, &DropDownBox::selected, this, Guarded([this] { ZoomLevelSelect(); }));
    // Enter or Escape in a box's edit field gives the keys back to the window.
    for (DropDownBox* box : {ZoomLevel, BrushSize}) {
        connect(box, &DropDownBox::editingDone, this, Guarded([this] { mapDisplay->setFocus(); }));
    }
    connect(BrushSize, &DropDownBox::selected, this, Guarded([this] { BrushSizeSelect(); }));
    connect(Foreground, &ColorSwatch::pressed, this, Guarded([this] { ForegroundMouseDown(); }));
    connect(Background, &ColorSwatch::pressed, this, Guarded([this] { BackgroundMouseDown(); }));
    connect(mapDisplay, &ImageView::mousePressed, this,
            Guarded([this](Qt::MouseButton button, QPoint p, Qt::KeyboardModifiers modifiers) {
                mapDisplayMouseDown(button, p.x(), p.y(), modifiers);
            }));
    connect(mapDisplay, &ImageView::mouseMoved, this,
            Guarded([this](QPoint p) { mapDisplayMouseMove(p.x(), p.y()); }));
    connect(mapDisplay, &ImageView::mouseReleased, this,
            Guarded([this](Qt::MouseButton button, QPoint p) {
                mapDisplayMouseUp(button, p.x(), p.y());
            }));
    connect(mapDisplay, &ImageView::pointerLeft, this,
            Guarded([this] { cellTypes_->pointerLeft(); }));
    connect(mapDisplay, &ImageView::pointerLeft, this,
            Guarded([this] { heights_->pointerLeft(); }));
    connect(mapDisplay, &ImageView::pointerLeft, this,
            Guarded([this] { mapView_->pointerLeft(); }));
    connect(mapDisplay, &ImageView::toolTipRequested, this,
            Guarded([this](QPoint viewPoint, QPoint globalPoint) {
                mapDisplayToolTip(viewPoint, globalPoint);
            }));

    connect(toolStrip, &ToolStrip::toolChosen, this,
            Guarded([this](ToolKind kind) { chooseTool(kind); }));
    connect(toolCellTypes, &QAction::triggered, this, Guarded([this] { toolCellTypesClick(); }));
    connect(toolHeights, &QAction::triggered, this, Guarded([this] { toolHeightsClick(); }));
    connect(toolCheck, &QAction::triggered, this, Guarded([this] { toolCheckClick(); }));
    connect(toolCompare, &QAction::triggered, this, Guarded([this] { toolCompareClick(); }));
    connect(cellTypes_->paintTypeItems(), &QActionGroup::triggered, this,
            Guarded([this] { PaintTypeSelect(); }));

    // The parts' own news, passed on between them.
    mapView_->setPictureShownHandler([this] { pictureShown(); });
    mapView_->setEditsShownHandler([this] {
        cellTypes_->cellTypesChanged();
        check_->refresh();
    });
    mapView_->setTypePickedHandler([this](QPoint cell) { selectionCommands_->pickType(cell); });
}

int TfInterface::ClientWidth() const {
    return client_->width();
}

int TfInterface::ClientHeight() const {
    return client_->height() + statusBar->height();
}

void TfInterface::setClientSize(int width, int height) {
    resize(width, height + menuBar()->sizeHint().height());
}

void TfInterface::FormCreate() {
    mapLoaded = paintingOpen = paintingBarrier = false;
    mapImage = QImage();
    mapDisplay->setImage(&mapImage);
    BrushSize->setMaxVisibleItems(10);
    DisableMapControls();
    openColor = 0xFFFFFF;
    Foreground->setColor(ToQColor(openColor));
    barrierColor = 0x646464;
    Background->setColor(ToQColor(barrierColor));
    statusBar->setPanelLeastWidth(0, 150);
    statusBar->setPanelAlignment(1, Qt::AlignRight);
}

void TfInterface::DisableMapControls() {
    for (QAction* item : {mnSave_, mnExportAsImage, mnExportAsText}) {
        item->setEnabled(false);
    }
    BrushSize->setEnabled(false);
    ZoomLevel->setEnabled(false);
    toolStrip->enableTools(false);
    cellTypes_->enablePaintType(false);
}

void TfInterface::EnableMapControls() {
    for (QAction* item : {mnSave_, mnExportAsImage, mnExportAsText}) {
        item->setEnabled(true);
    }
    BrushSize->setEnabled(true);
    ZoomLevel->setEnabled(true);
    toolStrip->enableTools(true);
    cellTypes_->enablePaintType(true);
}

void TfInterface::mnOpen_Click() {
    files_->openWithDialog();
}

// A map too large to show leaves the editor as it was, too: the old document, zoom and
// brush come back without allocating, and a picture of the old map is drawn again.
void TfInterface::showNewMap(TTessvaleMap newMap) {
    compare_->end();  // it compared the map that goes
    MapDocument opened(std::move(newMap));
    document.swap(opened);
    OnFailure restore(
        [this, &opened, previousZoom = zoom, previousBrush = brushSize, wasLoaded = mapLoaded] {
            document.swap(opened);
            zoom = previousZoom;
            brushSize = previousBrush;
            mapLoaded = wasLoaded;
            mapView_->mapReplaced();
            mapView_->showPictureAfterFailure();
        });
    zoom = 1;
    brushSize = 1;
    mapLoaded = true;
    mapView_->mapReplaced();
    ShowMap();
    EnableMapControls();
    files_->forgetMapFile();  // until the caller says where the map came from
    mapView_->mapOpened();
}

void TfInterface::mnSave_Click() {
    files_->saveWithDialog();
}

void TfInterface::mnExitClick() {
    close();
}

void TfInterface::mnExportAsTextClick() {
    dialogs_->showMessage("Not currently implemented.");
}

void TfInterface::mnAboutClick() {
    if (aboutBox_ == nullptr) {
        return;
    }
    setEnabled(false);
    aboutBox_->show();
    aboutBox_->raise();
    aboutBox_->activateWindow();
}

void TfInterface::mnExportAsImageClick() {
    files_->exportPicture();
}

QImage TfInterface::RenderMap() const {
    return mapView_->renderPicture();
}

void TfInterface::ShowMap() {
    mapView_->showPicture();
}

// Whenever the picture is drawn anew: the name and size, the combo boxes and the types view
// follow it.
void TfInterface::pictureShown() {
    files_->showNameAndSize();
    showToolBarState();
    cellTypes_->showCellTypes();
    check_->refresh();
    heights_->showHeights();
}

// The combo boxes show the zoom and the brush in force; setting them runs no handler.
void TfInterface::showToolBarState() {
    ZoomLevel->setCurrentIndex(IndexOf(kZoomLevels, &ZoomChoice::zoom, zoom));
    BrushSize->setCurrentIndex(IndexOf(kBrushSizes, &BrushSizeChoice::brushSize, brushSize));
}

// The cell at the centre of the view stays there.
void TfInterface::ZoomLevelSelect() {
    mapView_->showZoomKeeping(mapView_->centre());
}

void TfInterface::FormResize() {
    const int clientWidth = ClientWidth();
    toolPanel->setGeometry(0, 0, clientWidth, toolPanel->height());
    const int viewHeight = qMax(0, ClientHeight() - 65);
    mapDisplay->setGeometry(0, 40, qMax(0, clientWidth - check_->takenWidth()), viewHeight);
    check_->place(QRect(0, 40, clientWidth, viewHeight));
    ZoomLevel->move(clientWidth - 100, ZoomLevel->y());
    WarningLabel->move(ZoomLevel->x() - 215, WarningLabel->y());
    toolStrip->placeBetween(BrushSize->geometry().right() + 1, WarningLabel->x());
}

void TfInterface::mapDisplayMouseDown(Qt::MouseButton button, int X, int Y,
                                      Qt::KeyboardModifiers modifiers) {
    mapView_->press(button, QPoint(X, Y), modifiers);
}

void TfInterface::mapDisplayMouseMove(int X, int Y) {
    if (!mapLoaded) {
        return;
    }
    mapView_->move(QPoint(X, Y));
    cellTypes_->showTypeUnderPointer(QPoint(X, Y));
    heights_->showHeightUnderPointer(QPoint(X, Y));
    // While a rectangle is being selected, status panel 2 gives its size.
    if (const auto size = mapView_->selectionDragSize()) {
        statusBar->setPanelText(2, QString("%1 x %2").arg(size->width()).arg(size->height()));
    }
}

void TfInterface::mapDisplayMouseUp(Qt::MouseButton, int X, int Y) {
    const bool selecting = mapView_->selectionDragSize().has_value();
    mapView_->release(QPoint(X, Y));
    if (selecting && mapLoaded) {
        cellTypes_->showTypeUnderPointer(QPoint(X, Y));
    }
}

void TfInterface::mapDisplayToolTip(QPoint viewPoint, QPoint globalPoint) {
    cellTypes_->showToolTip(viewPoint, globalPoint);
}

// PaintCells takes a colour, as callers with only a colour have it: the barrier colour
// paints barrier unless it is the open colour too. The pointer paints through the tools,
// which take the button's value.
void TfInterface::PaintCells(QPoint imagePoint, TColor color, MapDocument& target) {
    mapView_->paintSquare(imagePoint, color != openColor, target);
}

void TfInterface::BrushSizeSelect() {
    const int index = BrushSize->currentIndex();
    if (index >= 0 && index < int(std::size(kBrushSizes))) {
        brushSize = kBrushSizes[index].brushSize;
    }
    mapDisplay->setFocus();
}

void TfInterface::ForegroundMouseDown() {
    pickColor(openColor, Foreground);
}

void TfInterface::BackgroundMouseDown() {
    pickColor(barrierColor, Background);
}

void TfInterface::pickColor(TColor& color, ColorSwatch* swatch) {
    const auto picked = dialogs_->pickColor(this);
    if (!picked) {
        return;
    }
    color = FromQColor(*picked);
    swatch->setColor(ToQColor(color));
    if (mapLoaded) {
        ZoomLevelSelect();
    }
}

// While a button is held the stroke is not over yet, so there is nothing to undo.
void TfInterface::undoShortcutActivated() {
    if (mapLoaded && isEnabled() && !paintingOpen && !paintingBarrier) {
        mapView_->undo();
    }
}

void TfInterface::redoShortcutActivated() {
    if (mapLoaded && isEnabled() && !paintingOpen && !paintingBarrier) {
        mapView_->redo();
    }
}

// A drag under way is dropped; with none, a paste waiting to be placed, else the selection
// and the reach shown.
void TfInterface::cancelShortcutActivated() {
    if (mapLoaded && isEnabled()) {
        mapView_->escape();
    }
}

void TfInterface::chooseTool(ToolKind kind) {
    toolStrip->showTool(kind);
    mapView_->chooseTool(kind);
    enableSelectionArrows(kind == ToolKind::Select);
}

// Drawn again at the zoom shown, the place in the view kept; the history stays as it is.
// Not while a button is held: the left button's value would change within the stroke.
void TfInterface::chooseView(CellView view) {
    if (paintingOpen || paintingBarrier) {
        toolCellTypes->setChecked(mapView_->cellView() == CellView::Types);
        toolHeights->setChecked(mapView_->cellView() == CellView::Heights);
        return;
    }
    mapView_->setCellView(view);
    toolCellTypes->setChecked(view == CellView::Types);
    toolHeights->setChecked(view == CellView::Heights);
    cellTypes_->enablePaintType(mapLoaded);
    if (mapLoaded) {
        ZoomLevelSelect();
    } else {
        cellTypes_->showCellTypes();
        heights_->showHeights();
    }
}

void TfInterface::toolCellTypesClick() {
    chooseView(toolCellTypes->isChecked() ? CellView::Types : CellView::Barriers);
}

void TfInterface::toolHeightsClick() {
    chooseView(toolHeights->isChecked() ? CellView::Heights : CellView::Barriers);
}

void TfInterface::toolCheckClick() {
    check_->toggled();
}

// Not while a button is held: the stroke under way would be half compared.
void TfInterface::toolCompareClick() {
    if (paintingOpen || paintingBarrier) {
        toolCompare->setChecked(compare_->active());
        return;
    }
    compare_->toggle();
}

void TfInterface::PaintTypeSelect() {
    cellTypes_->takePaintType();
}

void TfInterface::closeEvent(QCloseEvent* event) {
    event->ignore();
    // While the About box is up the main window takes no input, its close box included.
    if (!isEnabled()) {
        return;
    }
    Guarded([this, event] {
        if (files_->confirmUnsavedChanges()) {
            event->accept();
        }
    })();
}

void TfInterface::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!centred_) {
        centred_ = true;
        if (const QScreen* desktop = screen()) {
            move(desktop->availableGeometry().center() - frameGeometry().center() + pos());
        }
    }
}

// One .gat file dropped on the window opens as File, Open does; anything else is refused,
// so the pointer shows no drop.
void TfInterface::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedMapPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TfInterface::dropEvent(QDropEvent* event) {
    const QString path = DroppedMapPath(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // Asked and opened once the drop is over, so the source of the drag is not kept waiting
    // on our question.
    QTimer::singleShot(0, this, Guarded([this, path] {
                           if (isEnabled() && files_->confirmUnsavedChanges()) {
                               files_->loadFile(path);
                           }
                       }));
}

bool TfInterface::eventFilter(QObject* watched, QEvent* event) {
    // The status bar takes no keyboard of its own; a click on it hands the keys back to the
    // window, away from a box's edit field.
    if (watched == statusBar && event->type() == QEvent::MouseButtonPress) {
        mapDisplay->setFocus(Qt::MouseFocusReason);
    }
    if (watched == client_ && event->type() == QEvent::Resize) {
        Guarded([this] { FormResize(); })();
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tessvale

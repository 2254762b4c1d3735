#include "uInterface.h"

#include <filesystem>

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
#include <QShortcut>
#include <QTimer>

#include "BusyCursor.h"
#include "Choices.h"
#include "ColorSwatch.h"
#include "Dialogs.h"
#include "DropDownBox.h"
#include "HandlerGuard.h"
#include "ImageView.h"
#include "OnFailure.h"
#include "PanelStatusBar.h"
#include "tools/ToolBox.h"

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
    createShortcuts();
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

    mapDisplay = Named(new ImageView(client_), "mapDisplay");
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
    setStatusBar(statusBar);

    createToolStrip();

    setMinimumSize(500, 450);
    setClientSize(678, 642);
}

// Undo and redo are keys of the main window alone; the menus stay as they are. Redo answers
// to both keys users know, whichever the platform prefers.
void TfInterface::createShortcuts() {
    undoShortcut = Named(new QShortcut(this), "undoShortcut");
    undoShortcut->setKeys(QKeySequence::Undo);
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        if (!redoKeys.contains(key)) {
            redoKeys << key;
        }
    }
    redoShortcut = Named(new QShortcut(this), "redoShortcut");
    redoShortcut->setKeys(redoKeys);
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
    connect(undoShortcut, &QShortcut::activated, this,
            Guarded([this] { undoShortcutActivated(); }));
    connect(redoShortcut, &QShortcut::activated, this,
            Guarded([this] { redoShortcutActivated(); }));

    connect(ZoomLevel, &DropDownBox::selected, this, Guarded([this] { ZoomLevelSelect(); }));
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
    enableToolStrip(false);
}

void TfInterface::EnableMapControls() {
    for (QAction* item : {mnSave_, mnExportAsImage, mnExportAsText}) {
        item->setEnabled(true);
    }
    BrushSize->setEnabled(true);
    ZoomLevel->setEnabled(true);
    enableToolStrip(true);
}

void TfInterface::mnOpen_Click() {
    if (!confirmUnsavedChanges()) {
        return;
    }
    FileDialogOptions options;
    options.title = "Tessvale - Open RO .gat file...";
    options.folder = recentMapFolder();
    options.filters = QStringList{"Gravity GAT files (*.gat)"};
    options.mustExist = true;
    if (const auto choice = dialogs_->openFile(this, options)) {
        loadFile(choice->path);
    }
}

// The new map is read into a record of its own, so a file that fails to load leaves the
// editor exactly as it was.
void TfInterface::loadFile(const QString& path) {
    loadFile(QFile::encodeName(path).toStdString());
}

void TfInterface::loadFile(const std::string& fileName) {
    {
        const BusyCursor busy;
        TTessvaleMap loaded;
        LoadMap(fileName, loaded);
        showNewMap(std::move(loaded));
        // The name's own bytes are kept for quick saves: a name that is not valid UTF-8 would
        // not survive a trip through QString.
        mapFileBytes_ = std::filesystem::absolute(fileName).string();
        mapFile_ = QFile::decodeName(mapFileBytes_.c_str());
    }
    rememberMapFolder(mapFile_);
    warnIfCellsWereMissing();
}

// A map too large to show leaves the editor as it was, too: the old document, zoom and
// brush come back without allocating, and a picture of the old map is drawn again.
void TfInterface::showNewMap(TTessvaleMap newMap) {
    MapDocument opened(std::move(newMap), document.view());
    document.swap(opened);
    OnFailure restore(
        [this, &opened, previousZoom = zoom, previousBrush = brushSize, wasLoaded = mapLoaded] {
            document.swap(opened);
            zoom = previousZoom;
            brushSize = previousBrush;
            mapLoaded = wasLoaded;
            showPictureAfterFailure();
        });
    zoom = 1;
    brushSize = 1;
    mapLoaded = true;
    ShowMap();
    EnableMapControls();
    mapFile_.clear();  // until the caller says where the map came from
    mapFileBytes_.clear();
    mapOpenedForTools();
}

// A file cut short opens as the format says, its missing cells made up; the next save would
// write them as if they had been there, so the user hears of it once.
void TfInterface::warnIfCellsWereMissing() {
    const std::int64_t cells = std::int64_t(document.width()) * document.height();
    if (document.cellsInFile() >= cells) {
        return;
    }
    dialogs_->showMessage(
        QString("%1 holds only %2 of its %3 x %4 cells; the missing cells were filled in.")
            .arg(QString::fromStdString(document.name()))
            .arg(document.cellsInFile())
            .arg(document.width())
            .arg(document.height()));
}

void TfInterface::mnSave_Click() {
    saveWithDialog();
}

bool TfInterface::saveWithDialog() {
    FileDialogOptions options;
    options.title = "Tessvale - Save RO .gat file...";
    options.folder = mapFolder();
    options.fileName = mapFile_.isEmpty() ? QString::fromStdString(document.name())
                                          : QFileInfo(mapFile_).fileName();
    options.filters = QStringList{"gat file (*.gat)"};
    options.defaultSuffix = "gat";
    const auto choice = chooseFileToWrite(options, mapFile_);
    if (!choice) {
        dialogs_->showMessage("The file was not exported successfully.");
        return false;
    }
    {
        const BusyCursor busy;
        document.save(QFile::encodeName(choice->path).toStdString());
    }
    followSavedFile(choice->path);
    return true;
}

// Asks before edits would be dropped. True when the caller may go on.
bool TfInterface::confirmUnsavedChanges() {
    if (!document.hasUnsavedChanges()) {
        return true;
    }
    const QString question = QString("The map %1 has unsaved changes. Save them first?")
                                 .arg(QString::fromStdString(document.name()));
    switch (dialogs_->askSaveChanges(this, question)) {
        case SaveChangesAnswer::Save:
            return saveWithDialog();
        case SaveChangesAnswer::Discard:
            return true;
        case SaveChangesAnswer::Cancel:
            break;
    }
    return false;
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

void TfInterface::closeEvent(QCloseEvent* event) {
    event->ignore();
    // While the About box is up the main window takes no input, its close box included.
    if (!isEnabled()) {
        return;
    }
    Guarded([this, event] {
        if (confirmUnsavedChanges()) {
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
                           if (isEnabled() && confirmUnsavedChanges()) {
                               loadFile(path);
                           }
                       }));
}

bool TfInterface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        Guarded([this] { FormResize(); })();
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tessvale

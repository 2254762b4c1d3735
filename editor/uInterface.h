#pragma once

#include <QImage>
#include <QMainWindow>
#include <memory>

#include "MapDocument.h"
#include "TColor.h"
#include "uGatPort2.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QShortcut;

namespace tessvale {

class ColorSwatch;
class Dialogs;
class DropDownBox;
class ImageView;
class PanelStatusBar;

// The main window: tool bar, map view, status bar and menu, and the editor state behind
// them. The open map lives in a MapDocument; the window shows it and turns the user's
// commands into the document's edits. Its handlers are spread over files by job: window,
// menu and files here (uInterface.cpp), MapRendering.cpp, BrushPainting.cpp (with undo and
// redo) and ImageExport.cpp.
class TfInterface : public QMainWindow {
    Q_OBJECT
public:
    explicit TfInterface(QWidget* parent = nullptr);
    ~TfInterface() override;

    // Tests answer the dialogs in place of a user.
    void setDialogs(std::unique_ptr<Dialogs> dialogs);
    // The About box lives outside the window, which is disabled while the box is up.
    void setAboutBox(QWidget* aboutBox) { aboutBox_ = aboutBox; }

    // The main window's client area as the layout counts it: between the menu bar and the
    // bottom edge, the status bar included.
    int ClientWidth() const;
    int ClientHeight() const;
    void setClientSize(int width, int height);

    // Window and menu.
    void FormCreate();
    void DisableMapControls();
    void EnableMapControls();
    void mnOpen_Click();
    void mnSave_Click();
    void mnExitClick();
    void mnExportAsTextClick();
    void mnAboutClick();

    // Opens the map at path as File, Open does once a file is chosen: on failure the error
    // goes to the error box and the editor stays as it was.
    void loadFile(const QString& path);
    // The same for a name as the file system has it, byte for byte.
    void loadFile(const std::string& fileName);
    // Shows newMap as a freshly opened map: zoom and brush 1, no history, nothing unsaved.
    void showNewMap(TTessvaleMap newMap);
    bool hasUnsavedChanges() const { return document.hasUnsavedChanges(); }

    // Rendering and display.
    QImage RenderMap() const;
    void ShowMap();
    void ZoomLevelSelect();
    void FormResize();

    // Brush painting, undo and redo.
    void mapDisplayMouseDown(Qt::MouseButton button, int X, int Y);
    void mapDisplayMouseMove(int X, int Y);
    void mapDisplayMouseUp(Qt::MouseButton button, int X, int Y);
    void PaintCells(QPoint imagePoint, TColor color, MapDocument& target);
    void BrushSizeSelect();
    void ForegroundMouseDown();
    void BackgroundMouseDown();
    void undoShortcutActivated();
    void redoShortcutActivated();

    // Image export.
    void mnExportAsImageClick();

    // The window's parts, named as their object names.
    QMenuBar* menu = nullptr;
    QMenu* muFile = nullptr;
    QAction* mnOpen_ = nullptr;
    QAction* mnSave_ = nullptr;
    QAction* mnExit = nullptr;
    QMenu* muExtras = nullptr;
    QAction* mnExportAsImage = nullptr;
    QAction* mnExportAsText = nullptr;
    QMenu* muAbout = nullptr;
    QAction* mnOverview = nullptr;
    QAction* mnInstructions = nullptr;
    QAction* mnAbout = nullptr;
    QFrame* toolPanel = nullptr;
    QLabel* WarningLabel = nullptr;
    ColorSwatch* Foreground = nullptr;
    ColorSwatch* Background = nullptr;
    DropDownBox* BrushSize = nullptr;
    DropDownBox* ZoomLevel = nullptr;
    ImageView* mapDisplay = nullptr;
    PanelStatusBar* statusBar = nullptr;
    QAction* mnRestoreOriginal = nullptr;
    QShortcut* undoShortcut = nullptr;
    QShortcut* redoShortcut = nullptr;

    // The editor state.
    bool mapLoaded = false;
    bool paintingOpen = false;
    bool paintingBarrier = false;
    std::int32_t zoom = 0;
    std::int32_t brushSize = 0;
    TColor openColor = 0;
    TColor barrierColor = 0;
    QImage mapImage;
    MapDocument document;
    const TTessvaleMap& map;   // the document's map, which only the document changes
    TTessvaleMap originalMap;  // never filled: "Restore original map" is not built yet

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createLayout();
    void createMenu();
    void createShortcuts();
    void connectHandlers();
    void showNameAndSize();
    void showToolBarState();
    void showPictureAfterFailure() noexcept;
    bool saveWithDialog();
    bool confirmUnsavedChanges();
    void warnIfCellsWereMissing();
    void pickColor(TColor& color, ColorSwatch* swatch);
    void paintLine(QPoint from, QPoint to, TColor color);
    void redrawCells(const QRect& cellRect);
    void redrawCells(const ChangedCells& cells);
    void writePicture(const QString& path, int filterIndex) const;

    std::unique_ptr<Dialogs> dialogs_;
    QWidget* client_ = nullptr;
    QWidget* aboutBox_ = nullptr;
    QPoint lastPaintPoint_;  // image point of the last painting step of a drag
    bool centred_ = false;
};

}  // namespace tessvale

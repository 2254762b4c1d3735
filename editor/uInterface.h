#pragma once

#include <QImage>
#include <QMainWindow>
#include <memory>
#include <vector>

#include "TColor.h"
#include "uGatPort2.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;

namespace tessvale {

class ColorSwatch;
class Dialogs;
class DropDownBox;
class ImageView;
class PanelStatusBar;

// The main window: tool bar, map view, status bar and menu, and the editor state behind
// them. Its handlers are spread over files by job: window and menu here (uInterface.cpp),
// MapRendering.cpp, BrushPainting.cpp and ImageExport.cpp.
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

    // Makes newMap the open map. Everything that replaces map goes through here, so that
    // the picture's compact copy of the cells stays in step.
    void setMap(TTessvaleMap newMap);

    // Rendering and display.
    QImage RenderMap() const;
    void ShowMap();
    void ZoomLevelSelect();
    void FormResize();

    // Brush painting.
    void mapDisplayMouseDown(Qt::MouseButton button, int X, int Y);
    void mapDisplayMouseMove(int X, int Y);
    void mapDisplayMouseUp(Qt::MouseButton button, int X, int Y);
    void PaintCells(QPoint imagePoint, TColor color, TTessvaleMap& map);
    void BrushSizeSelect();
    void ForegroundMouseDown();
    void BackgroundMouseDown();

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

    // The editor state.
    bool mapLoaded = false;
    bool paintingOpen = false;
    bool paintingBarrier = false;
    std::int32_t zoom = 0;
    std::int32_t brushSize = 0;
    TColor openColor = 0;
    TColor barrierColor = 0;
    QImage mapImage;
    TTessvaleMap map;
    TTessvaleMap originalMap;  // never filled: "Restore original map" is not built yet
    bool mapEdited = false;    // painted since the last open or save

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createLayout();
    void createMenu();
    void connectHandlers();
    void showToolBarState();
    void keepPictureCellsInStep();
    bool saveWithDialog();
    void warnIfCellsWereMissing();
    bool confirmUnsavedChanges();
    void pickColor(TColor& color, ColorSwatch* swatch);
    void paintLine(QPoint from, QPoint to, TColor color);
    void writePicture(const QString& path, int filterIndex) const;

    // Every cell's blocked flag, one byte a cell in picture order (top row first). Drawing
    // reads this rather than the 44-byte cells, which makes a render an order of magnitude
    // quicker; painting changes both.
    std::vector<std::uint8_t> pictureCells_;

    std::unique_ptr<Dialogs> dialogs_;
    QWidget* client_ = nullptr;
    QWidget* aboutBox_ = nullptr;
    QPoint lastPaintPoint_;  // image point of the last painting step of a drag
    bool centred_ = false;
};

}  // namespace tessvale

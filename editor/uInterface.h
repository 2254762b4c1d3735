#pragma once

#include <QImage>
#include <QMainWindow>
#include <memory>
#include <optional>

#include "Dialogs.h"
#include "MapDocument.h"
#include "TColor.h"
#include "uGatPort2.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QShortcut;
class QToolBar;

namespace tessvale {

class ColorSwatch;
class DropDownBox;
class ImageView;
class LegendPanel;
class PanelStatusBar;
class ToolBox;
enum class ToolKind;

// The main window: tool bar, map view, status bar and menu, and the editor state behind
// them. The open map lives in a MapDocument; the window shows it and turns the user's
// commands into the document's edits. Its handlers are spread over files by job: window,
// menu and files here (uInterface.cpp), MapRendering.cpp, BrushPainting.cpp (painting
// through the tools, undo and redo), ToolStrip.cpp (choosing a tool), ImageExport.cpp,
// MapFiles.cpp (the map's own file and where dialogs start), WindowShortcuts.cpp and
// ViewZoom.cpp.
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
    // The colours of the cells' classes in the view shown.
    Palette cellPalette() const;
    void ShowMap();
    void ZoomLevelSelect();
    void FormResize();

    // Painting with the pointer (through the chosen tool), undo and redo.
    void mapDisplayMouseDown(Qt::MouseButton button, int X, int Y,
                             Qt::KeyboardModifiers modifiers = {});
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

    // The map's own file: the one it was opened from or last saved to; empty for a map that
    // came from no file.
    const QString& mapFile() const { return mapFile_; }
    // Writes the map to its own file, as Save... writes the file chosen.
    void saveToOwnFile();

    // Keys and wheel: zoom steps through ZoomLevel's items and brush steps through BrushSize's,
    // each as choosing that item does. A zoom keeps the cell under viewPoint under it.
    void stepZoom(int steps, QPoint viewPoint);
    void chooseZoomAt(int index, QPoint viewPoint);
    void stepBrushSize(int steps);
    // Choosing a painting tool (ToolStrip.cpp): the strip's buttons and keys B, L, R, F.
    void chooseTool(ToolKind kind);
    ToolKind currentTool() const;
    // Escape: a line or rectangle being dragged is dropped.
    void cancelShortcutActivated();
    // The cell-types view (CellTypesView.cpp): its toggle, what the left button paints
    // there, and the tooltip of the cell under the pointer.
    void toolCellTypesClick();
    void PaintTypeSelect();
    void mapDisplayToolTip(QPoint viewPoint, QPoint globalPoint);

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
    QToolBar* toolStrip = nullptr;
    QAction* toolBrush = nullptr;
    QAction* toolLine = nullptr;
    QAction* toolRectangle = nullptr;
    QAction* toolFill = nullptr;
    QShortcut* cancelShortcut = nullptr;
    // The cell-types view's toggle (T), its Paint type and its legend over the view.
    QAction* toolCellTypes = nullptr;
    QAction* PaintType = nullptr;
    LegendPanel* typeLegend = nullptr;

    // The editor state.
    bool mapLoaded = false;
    bool paintingOpen = false;
    bool paintingBarrier = false;
    // What the left button paints in the types view (the two-colour view paints open ground).
    std::uint8_t paintType = 0;
    std::int32_t zoom = 0;
    std::int32_t brushSize = 0;
    TColor openColor = 0;
    TColor barrierColor = 0;
    QImage mapImage;
    MapDocument document;
    // The document's map, which only the document changes; its cells' flags are brought up to
    // date with the edits when it is read.
    const TTessvaleMap& map() const { return document.map(); }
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
    PaintValue paintValueOf(Qt::MouseButton button) const;
    void notePaintedCells(const QRect& cellRect);
    void showPaintedCells();
    void redrawCells(const ChangedCells& cells);
    void writePicture(const QString& path, int filterIndex) const;

    // MapFiles.cpp
    QString mapFolder() const;
    QString recentMapFolder() const;
    void rememberMapFolder(const QString& path) const;
    std::optional<FileChoice> chooseFileToWrite(FileDialogOptions options, const QString& ownFile);
    void followSavedFile(const QString& path);

    // WindowShortcuts.cpp, ViewZoom.cpp
    void createWindowKeys();
    bool windowKeysAct() const;
    void triggerFromKey(QAction* item);
    void saveShortcutActivated();
    void showZoomKeeping(QPoint viewPoint);
    // The painting tools (ToolStrip.cpp, BrushPainting.cpp).
    void createToolStrip();
    void layoutToolStrip();
    void enableToolStrip(bool enabled);
    QPoint pointerCell(QPoint viewPoint) const;
    void endPainting();
    void showPreview(QPoint viewPoint);
    void hidePreview();
    void refreshPreview();
    void mapOpenedForTools();
    // CellTypesView.cpp
    void createCellTypesView();
    void enableCellTypesView(bool enabled);
    void showCellTypes();
    void cellTypesChanged();
    void showTypeUnderPointer(QPoint viewPoint);
    void showPaintType();
    std::optional<QPoint> typesCellAt(QPoint viewPoint) const;

    std::unique_ptr<Dialogs> dialogs_;
    QWidget* client_ = nullptr;
    QWidget* aboutBox_ = nullptr;
    std::unique_ptr<ToolBox> tools_;
    // The blocks painted that the picture and the view have yet to show, and their bounds.
    std::vector<QRect> paintedBlocks_;
    QRect paintedSinceShown_;
    std::int64_t paintedArea_ = 0;
    QPoint lastPointer_;                       // view point of the last pointer event over the view
    std::optional<QPoint> typesPointer_;       // the same, until the pointer leaves the view
    std::uint64_t paintTypeIconsFor_ = ~0ull;  // the open colour and type they show, or none
    bool centred_ = false;
    QString mapFile_;
    std::string mapFileBytes_;  // mapFile_ as the file system names it
};

}  // namespace tessvale

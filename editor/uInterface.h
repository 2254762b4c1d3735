#pragma once

#include <QImage>
#include <QMainWindow>
#include <memory>

#include "CellView.h"
#include "Dialogs.h"
#include "MapDocument.h"
#include "TColor.h"
#include "uGatPort2.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;

namespace tessvale {

class CellTypesPanel;
class CompareMode;
class CheckPanel;
class HeightsPanel;
class ColorSwatch;
class DropDownBox;
class FileCommands;
class ImageView;
class LegendPanel;
class MapView;
class PanelStatusBar;
class SelectionCommands;
class ToolStrip;
enum class ToolKind;

// The main window: menu, tool panel, map view and status bar, and the editor state behind
// them. It makes the window's parts and wires them: the map view (MapView), the tool strip
// (ToolStrip), the cell-types panel (CellTypesPanel) and the file commands (FileCommands).
// Its handlers, wired in connectHandlers and createWindowKeys, hand each event to the part
// it is for.
class TfInterface : public QMainWindow {
    Q_OBJECT
public:
    explicit TfInterface(QWidget* parent = nullptr);
    ~TfInterface() override;

    // Every dialog and message box goes through these; tests answer them in place of a user.
    Dialogs& dialogs() const { return *dialogs_; }
    void setDialogs(std::unique_ptr<Dialogs> dialogs);
    // The About box lives outside the window, which is disabled while the box is up.
    void setAboutBox(QWidget* aboutBox) { aboutBox_ = aboutBox; }

    // The main window's client area as the layout counts it: between the menu bar and the
    // bottom edge, the status bar included.
    int ClientWidth() const;
    int ClientHeight() const;
    void setClientSize(int width, int height);

    // The window's parts.
    MapView& mapView() const { return *mapView_; }
    CellTypesPanel& cellTypesPanel() const { return *cellTypes_; }
    CheckPanel& checkPanel() const { return *check_; }
    FileCommands& fileCommands() const { return *files_; }
    CompareMode& compareMode() const { return *compare_; }
    SelectionCommands& selectionCommands() const { return *selectionCommands_; }

    // Window and menu.
    void FormCreate();
    void DisableMapControls();
    void EnableMapControls();
    void mnOpen_Click();
    void mnSave_Click();
    void mnExitClick();
    void mnExportAsTextClick();
    void mnAboutClick();
    void mnExportAsImageClick();

    // Shows newMap as a freshly opened map: zoom and brush 1, no history, nothing unsaved,
    // no file of its own yet. A map too large to show leaves the editor as it was.
    void showNewMap(TTessvaleMap newMap);

    // Rendering and display.
    QImage RenderMap() const;
    void ShowMap();
    void ZoomLevelSelect();
    void FormResize();

    // Painting with the pointer (through the chosen tool), undo and redo, brush and colours.
    void mapDisplayMouseDown(Qt::MouseButton button, int X, int Y,
                             Qt::KeyboardModifiers modifiers = {});
    void mapDisplayMouseMove(int X, int Y);
    void mapDisplayMouseUp(Qt::MouseButton button, int X, int Y);
    void mapDisplayToolTip(QPoint viewPoint, QPoint globalPoint);
    void PaintCells(QPoint imagePoint, TColor color, MapDocument& target);
    void BrushSizeSelect();
    void ForegroundMouseDown();
    void BackgroundMouseDown();
    void undoShortcutActivated();
    void redoShortcutActivated();
    void cancelShortcutActivated();
    // The tool strip: a tool chosen, the views' toggles, the types view's Paint type.
    void chooseTool(ToolKind kind);
    void toolCellTypesClick();
    // Compare (D) on or off; N and Shift+N while it is on.
    void toolCompareClick();
    void toolCheckClick();
    void toolHeightsClick();
    void PaintTypeSelect();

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
    ToolStrip* toolStrip = nullptr;
    QAction* toolBrush = nullptr;
    QAction* toolLine = nullptr;
    QAction* toolRectangle = nullptr;
    QAction* toolFill = nullptr;
    QAction* toolReach = nullptr;
    // The check list's toggle (K).
    QAction* toolCheck = nullptr;
    QAction* toolSelect = nullptr;
    QAction* toolWand = nullptr;
    // The cell-types view's toggle (T), its Paint type and its legend over the view.
    QAction* toolCellTypes = nullptr;
    QAction* PaintType = nullptr;
    LegendPanel* typeLegend = nullptr;
    // The Compare toggle (D).
    QAction* toolCompare = nullptr;
    // The heights view's toggle (H) and its legend.
    QAction* toolHeights = nullptr;
    LegendPanel* heightLegend = nullptr;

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
    // The document's map, which only the document changes: the cells' states are the ones
    // the strokes paint.
    const TTessvaleMap& map() const { return document.map(); }
    TTessvaleMap originalMap;  // never filled: "Restore original map" is not built yet

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenu();
    void createLayout();
    void connectHandlers();
    void pictureShown();
    void showToolBarState();
    // T and H choose one of three views; neither checked is the two-colour view.
    void chooseView(CellView view);
    void pickColor(TColor& color, ColorSwatch* swatch);
    // WindowShortcuts.cpp
    void createWindowKeys();
    bool windowKeysAct() const;
    void enableSelectionArrows(bool enabled);
    void stepBrushSize(int steps);

    std::unique_ptr<Dialogs> dialogs_;
    QWidget* client_ = nullptr;
    QWidget* aboutBox_ = nullptr;
    bool centred_ = false;
    std::unique_ptr<MapView> mapView_;
    std::unique_ptr<CellTypesPanel> cellTypes_;
    std::unique_ptr<CheckPanel> check_;
    std::unique_ptr<HeightsPanel> heights_;
    std::unique_ptr<FileCommands> files_;
    std::unique_ptr<CompareMode> compare_;
    std::unique_ptr<SelectionCommands> selectionCommands_;
};

}  // namespace tessvale

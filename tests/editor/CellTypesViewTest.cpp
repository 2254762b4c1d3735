// The cell-types view on the real window: the toggle and T, the picture in the types' colours,
// the legend, status panel 2 and the tooltip, painting any type and the bytes saved, undo and
// redo, and the two-colour view left as it was.

#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <functional>

#include "ColorSwatch.h"
#include "DropDownBox.h"
#include "EditorFixture.h"
#include "LegendPanel.h"
#include "PanelStatusBar.h"
#include "tools/ToolBox.h"

namespace tessvale::testing {
namespace {

constexpr QRgb kMagenta = 0xFFFF00FFu;

// The types view's table; types 0 and 1 take the swatches' colours (white and grey at start).
struct TypeCase {
    std::uint32_t type;
    QRgb colour;
    const char* shown;  // in status panel 2
    const char* meaning;
};
const TypeCase kTypes[] = {
    {0, qRgb(255, 255, 255), "0", "walkable"},
    {1, qRgb(100, 100, 100), "1", "not walkable (wall)"},
    {2, 0xFF8FBC8Fu, "2", "walkable"},
    {3, 0xFF4A86E8u, "3", "walkable water"},
    {4, 0xFFB4A7D6u, "4", "walkable"},
    {5, 0xFFE69138u, "5", "not walkable, can be shot across (cliff, gap)"},
    {6, 0xFFC27BA0u, "6", "walkable"},
    {7, kMagenta, "7", "unknown"},
    {255, kMagenta, "255", "unknown"},
    {256, kMagenta, "0x00000100", "unknown"},
    {0x80000001u, kMagenta, "0x80000001", "unknown"},
    {0xC2200005u, kMagenta, "0xC2200005", "unknown"},
};
constexpr int kTypesWidth = 4, kTypesHeight = 3;  // kTypes in file order, row by row

QRgb ColourOf(std::uint32_t type) {
    for (const TypeCase& test : kTypes) {
        if (test.type == type || (type > 6 && test.colour == kMagenta)) {
            return test.colour;
        }
    }
    return 0;
}

class CellTypesViewTest : public EditorTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EditorTest::SetUp());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Opens a map whose types are given row by row in file order.
    void openTypes(int width, int height, std::vector<std::uint32_t> types) {
        if (window->document.hasUnsavedChanges()) {
            dialogs->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
        }
        fileTypes = types;
        fileTypes.resize(std::size_t(width) * std::size_t(height), 0);
        openMap(writeMap("map.gat", width, height, fileTypes));
        ASSERT_TRUE(window->mapLoaded);
        window->mapDisplay->setFocus();
    }
    void openAllTypes() {
        std::vector<std::uint32_t> types;
        for (const TypeCase& test : kTypes) {
            types.push_back(test.type);
        }
        openTypes(kTypesWidth, kTypesHeight, types);
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->mapDisplay, key, modifiers);
    }
    bool typesShown() const { return window->mapView().cellView() == CellView::Types; }
    QToolButton* buttonOf(QAction* action) const {
        return qobject_cast<QToolButton*>(window->toolStrip->widgetForAction(action));
    }
    LegendPanel* legend() const { return part<LegendPanel>("typeLegend"); }
    // The colour each swatch of the legend shows on screen, top to bottom.
    std::vector<QRgb> legendSwatches() const {
        const QImage shown = legend()->grab().toImage();
        std::vector<QRgb> colours;
        for (const QLabel* label : legend()->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().isEmpty()) {
                colours.push_back(shown.pixel(label->mapTo(legend(), label->rect().center())));
            }
        }
        return colours;
    }
    QString panel2() const { return window->statusBar->panelText(2); }
    void chooseZoom(int index) {
        window->ZoomLevel->setCurrentIndex(index);
        emit window->ZoomLevel->activated(index);
    }
    void click(Qt::MouseButton button, QPoint viewPoint) {
        press(button, viewPoint);
        release(button, viewPoint);
    }

    // A click in the popup that clicking opener brings up; the popup runs a loop of its own, so
    // the click comes from a timer. With a submenu, its item first, then the item in it.
    void clickInPopup(const std::function<void()>& opener, QAction* item,
                      QAction* subItem = nullptr) {
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(WaitForPopup(nullptr));
            if (menu != nullptr && subItem != nullptr) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                menu = qobject_cast<QMenu*>(WaitForPopup(menu));
                item = subItem;
            }
            if (menu == nullptr || menu->actionGeometry(item).isEmpty()) {
                QApplication::activePopupWidget()->close();
                return;
            }
            clicked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        opener();
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        EXPECT_TRUE(clicked);
        // The offscreen platform leaves the closed popup the active window; a real one gives
        // the main window back.
        window->windowHandle()->requestActivate();
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    }
    static QWidget* WaitForPopup(QWidget* other) {
        (void)QTest::qWaitFor([other] {
            return QApplication::activePopupWidget() != nullptr &&
                   QApplication::activePopupWidget() != other;
        });
        return QApplication::activePopupWidget();
    }
    QAction* paintTypeItem(std::uint8_t type) const {
        for (QAction* item : window->PaintType->menu()->actions()) {
            if (item->data().toUInt() == type) {
                return item;
            }
        }
        ADD_FAILURE() << "no item for " << int(type);
        return nullptr;
    }
    // "Paint type" in the strip, then the type in its menu.
    void choosePaintType(std::uint8_t type) {
        clickInPopup([this] { QTest::mouseClick(buttonOf(window->PaintType), Qt::LeftButton); },
                     paintTypeItem(type));
        ASSERT_EQ(window->paintType, type);
    }

    // The type each cell would be saved with, in file order.
    std::vector<std::uint32_t> types() const {
        std::vector<std::uint32_t> all;
        const int height = window->document.height();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < window->document.width(); ++x) {
                all.push_back(window->document.typeAt(QPoint(x, height - 1 - y)));
            }
        }
        return all;
    }
    std::vector<unsigned char> savedBytes(const char* name) {
        dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file(name)), 1});
        window->mnSave_->trigger();
        return ReadBytes(dir.file(name));
    }

    // Every pixel of mapImage in the colour of its cell's type.
    ::testing::AssertionResult pictureShowsTypes() const {
        const int z = window->zoom, height = window->document.height();
        const std::vector<std::uint32_t> all = types();
        for (int y = 0; y < window->mapImage.height(); ++y) {
            for (int x = 0; x < window->mapImage.width(); ++x) {
                const auto type =
                    all[std::size_t((height - 1 - y / z) * window->document.width() + x / z)];
                const QRgb expected = type == 0   ? ToQRgb(window->openColor)
                                      : type == 1 ? ToQRgb(window->barrierColor)
                                                  : ColourOf(type);
                if (window->mapImage.pixel(x, y) != expected) {
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::vector<std::uint32_t> fileTypes;
};

TEST_F(CellTypesViewTest, TheToggleWaitsForAMapAndStaysAsChosenAcrossOpens) {
    QAction* toggle = part<QAction>("toolCellTypes");
    ASSERT_EQ(toggle, window->toolCellTypes);
    EXPECT_EQ(part<QAction>("PaintType"), window->PaintType);
    EXPECT_EQ(toggle->toolTip(), "Cell types (T)");
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_FALSE(toggle->icon().isNull());
    EXPECT_EQ(window->toolStrip->buttons().mid(kToolCount),
              (QList<QAction*>{toggle, window->toolHeights, window->toolCheck, window->toolCompare,
                               window->PaintType}))
        << "after the tools the toggles, the type last";
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(window->PaintType->isEnabled());
    key(Qt::Key_T);
    EXPECT_FALSE(typesShown()) << "no map open";

    openTypes(1000, 900, {});
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(window->PaintType->isEnabled());
    EXPECT_TRUE(legend()->isHidden());
    window->mapDisplay->setScrollPosition(QPoint(50, 60));

    key(Qt::Key_T);
    EXPECT_TRUE(typesShown());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(window->PaintType->isEnabled());
    EXPECT_TRUE(legend()->isVisible());
    EXPECT_EQ(window->mapDisplay->scrollPosition(), QPoint(50, 60));
    EXPECT_TRUE(window->mapDisplay->hasFocus());

    // Not while a combo box's edit field takes the typing.
    for (DropDownBox* box : {window->BrushSize, window->ZoomLevel}) {
        box->lineEdit()->setFocus();
        QTest::keyClick(box->lineEdit(), Qt::Key_T);
        EXPECT_TRUE(typesShown());
    }

    openAllTypes();
    EXPECT_TRUE(typesShown());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(legend()->isVisible());
    EXPECT_EQ(legend()->shownRows().size(), 8u);
    EXPECT_TRUE(pictureShowsTypes());

    QTest::mouseClick(buttonOf(toggle), Qt::LeftButton);
    EXPECT_FALSE(typesShown());
    EXPECT_TRUE(legend()->isHidden());
    EXPECT_FALSE(window->PaintType->isEnabled());
    openAllTypes();
    EXPECT_FALSE(typesShown());
    EXPECT_TRUE(pictureMatchesMap());
}

TEST_F(CellTypesViewTest, EveryTypeIsDrawnInItsColourAndTheLegendCountsThem) {
    openAllTypes();
    key(Qt::Key_T);
    for (const int zoomIndex : {0, 2}) {
        chooseZoom(zoomIndex);
        EXPECT_TRUE(pictureShowsTypes()) << "zoom " << window->zoom;
    }
    // Each cell checked against the table itself, too.
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        const int x = int(i) % kTypesWidth, pictureRow = kTypesHeight - 1 - int(i) / kTypesWidth;
        EXPECT_EQ(window->mapImage.pixel(x * window->zoom, pictureRow * window->zoom),
                  kTypes[i].colour)
            << kTypes[i].shown;
    }

    std::vector<QStringList> rows;
    for (int type = 0; type <= 6; ++type) {
        rows.push_back({QString::number(type), kTypes[type].meaning, "1"});
    }
    rows.push_back({"other", "unknown", "5"});
    EXPECT_EQ(legend()->shownRows(), rows);
    // Over the view's top-right corner, on the view only.
    EXPECT_EQ(legend()->parentWidget(), viewSurface());
    EXPECT_EQ(legend()->geometry().right(), viewSurface()->width() - 5);
    EXPECT_EQ(legend()->y(), 4);

    // The swatches' colours are types 0 and 1, in the picture and the legend.
    dialogs->colorAnswers = {QColor(10, 20, 30), QColor(40, 50, 60)};
    QTest::mouseClick(window->Foreground, Qt::LeftButton);
    QTest::mouseClick(window->Background, Qt::LeftButton);
    EXPECT_TRUE(pictureShowsTypes());
    EXPECT_EQ(window->mapImage.pixel(0, 2 * window->zoom), qRgb(10, 20, 30));
    const std::vector<QRgb> colours = legendSwatches();
    ASSERT_EQ(colours.size(), 8u);
    EXPECT_EQ(colours[0], qRgb(10, 20, 30));
    EXPECT_EQ(colours[1], qRgb(40, 50, 60));
    for (int type = 2; type <= 6; ++type) {
        EXPECT_EQ(colours[std::size_t(type)], kTypes[type].colour);
    }
    EXPECT_EQ(colours[7], kMagenta);
}

TEST_F(CellTypesViewTest, PanelTwoAndTheTooltipShowTheCellUnderThePointer) {
    openAllTypes();
    chooseZoom(1);
    const auto viewPointOf = [](std::size_t i) {
        return QPoint(int(i) % kTypesWidth, kTypesHeight - 1 - int(i) / kTypesWidth) * 2 +
               QPoint(1, 1);
    };
    const auto askToolTip = [this](QPoint viewPoint) {
        QHelpEvent help(QEvent::ToolTip, viewPoint, viewSurface()->mapToGlobal(viewPoint));
        QApplication::sendEvent(viewSurface(), &help);
    };
    // The two-colour view shows neither.
    move(viewPointOf(5));
    askToolTip(viewPointOf(5));
    EXPECT_EQ(panel2(), "");
    EXPECT_FALSE(QToolTip::isVisible());

    key(Qt::Key_T);
    EXPECT_EQ(panel2(), "5") << "shown at once for the pointer resting there";
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        move(viewPointOf(i));
        EXPECT_EQ(panel2(), kTypes[i].shown);
        QTest::qWait(0);  // the status bar lays its panels out again
        QLabel* panel = window->statusBar->panel(2);
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel2()));
    }
    move(QPoint(300, 300));
    EXPECT_EQ(panel2(), "") << "beyond the picture";
    askToolTip(QPoint(300, 300));
    EXPECT_FALSE(QToolTip::isVisible());

    // Cell 11 of the file, its last row's last: picture row 0.
    askToolTip(viewPointOf(11));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(
        QToolTip::text(),
        "Column 3, row 0 (x, y: 3, 2)\nType 0xC2200005: unknown\nHeights: 11.25, 11.5, -11, 1e+30");
    askToolTip(viewPointOf(5));
    EXPECT_EQ(
        QToolTip::text(),
        "Column 1, row 1 (x, y: 1, 1)\nType 5: not walkable, can be shot across (cliff, gap)\n"
        "Heights: 5.25, 5.5, -5, 1e+30");

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewSurface(), &leave);
    EXPECT_EQ(panel2(), "");
    move(viewPointOf(5));
    key(Qt::Key_T);
    EXPECT_EQ(panel2(), "") << "the view off";
}

TEST_F(CellTypesViewTest, EachTypePaintedSavesItsLowestByteAndKeepsTheOthers) {
    // Picture row 1 (the file's first) is painted, row 0 is not.
    std::vector<std::uint32_t> odd = {0x12345607u, 0xC2200005u, 0x80000001u, 256,
                                      3,           0x00000105u, 0xFFFFFFFFu};
    std::vector<std::uint32_t> all = odd;
    all.insert(all.end(), odd.begin(), odd.end());
    openTypes(7, 2, all);
    key(Qt::Key_T);
    const std::uint8_t painted[] = {0, 2, 3, 4, 5, 6};
    for (int column = 0; column < 6; ++column) {
        choosePaintType(painted[column]);
        click(Qt::LeftButton, QPoint(column, 1));
    }
    click(Qt::RightButton, QPoint(6, 1));
    // The menu left every window key working.
    key(Qt::Key_F);
    EXPECT_EQ(window->mapView().currentTool(), ToolKind::Fill);
    EXPECT_TRUE(pictureShowsTypes());

    std::vector<std::uint32_t> expected = all;
    for (int column = 0; column < 6; ++column) {
        expected[std::size_t(column)] = (odd[std::size_t(column)] & 0xFFFFFF00u) | painted[column];
    }
    expected[6] = 1;
    EXPECT_EQ(types(), expected);
    EXPECT_EQ(savedBytes("painted.gat"), GatWithTypes(7, 2, expected));
}

TEST_F(CellTypesViewTest, TypePaintsAreUndoneAndRedoneExactlyWithTheLegend) {
    std::vector<std::uint32_t> start;
    for (int i = 0; i < 8 * 6; ++i) {
        start.push_back(i % 9 == 0 ? 0xC2200005u : i % 4 == 0 ? 5 : i % 7 == 0 ? 1 : 0);
    }
    openTypes(8, 6, start);
    key(Qt::Key_T);
    const struct {
        std::uint8_t type;
        Qt::Key tool;
        Qt::MouseButton button;
        QPoint from, to;
    } strokes[] = {
        {5, Qt::Key_B, Qt::LeftButton, {1, 1}, {6, 1}},
        {3, Qt::Key_R, Qt::LeftButton, {2, 2}, {5, 4}},
        {2, Qt::Key_F, Qt::LeftButton, {3, 3}, {3, 3}},  // the water just painted
        {6, Qt::Key_L, Qt::RightButton, {0, 5}, {7, 0}},
    };
    std::vector<std::vector<std::uint32_t>> states{types()};
    std::vector<std::vector<QStringList>> legends{legend()->shownRows()};
    for (const auto& stroke : strokes) {
        choosePaintType(stroke.type);
        key(stroke.tool);
        press(stroke.button, stroke.from);
        move((stroke.from + stroke.to) / 2);
        move(stroke.to);
        release(stroke.button, stroke.to);
        ASSERT_NE(types(), states.back());
        ASSERT_NE(legend()->shownRows(), legends.back());
        states.push_back(types());
        legends.push_back(legend()->shownRows());
    }
    // The fill took the water joined to the cell clicked and nothing else: the rectangle's
    // unknown cells (their upper bytes kept) cut one water cell off.
    EXPECT_EQ(std::count(states[3].begin(), states[3].end(), 2u), 9);
    EXPECT_EQ(std::count(states[3].begin(), states[3].end(), 3u), 1);

    for (std::size_t i = states.size() - 1; i > 0; --i) {
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(types(), states[i - 1]) << "undo to " << i - 1;
        EXPECT_EQ(legend()->shownRows(), legends[i - 1]);
        EXPECT_TRUE(pictureShowsTypes());
    }
    EXPECT_EQ(types(), start);
    EXPECT_FALSE(window->document.hasUnsavedChanges());
    for (std::size_t i = 1; i < states.size(); ++i) {
        key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(types(), states[i]) << "redo to " << i;
        EXPECT_EQ(legend()->shownRows(), legends[i]);
        EXPECT_TRUE(pictureShowsTypes());
    }
}

TEST_F(CellTypesViewTest, WithTheViewOffEverythingIsTwoColoursAsBefore) {
    openAllTypes();
    key(Qt::Key_T);
    choosePaintType(5);
    key(Qt::Key_T);
    EXPECT_TRUE(pictureMatchesMap());
    EXPECT_FALSE(window->PaintType->isEnabled());
    EXPECT_TRUE(legend()->isHidden());
    // Left paints open ground, right a wall, whatever type was chosen for the types view.
    click(Qt::LeftButton, QPoint(3, 0));  // 0xC2200005
    click(Qt::LeftButton, QPoint(1, 2));  // 1
    click(Qt::RightButton, QPoint(2, 1));
    EXPECT_EQ(panel2(), "");
    EXPECT_TRUE(pictureMatchesMap());
    std::vector<std::uint32_t> expected = fileTypes;
    expected[11] = 0xC2200000u;
    expected[1] = 0;
    expected[6] = 1;
    EXPECT_EQ(savedBytes("two colours.gat"), GatWithTypes(kTypesWidth, kTypesHeight, expected));
}

TEST_F(CellTypesViewTest, AtTheSmallestWindowTheOverflowHoldsTheToggleAndThePaintType) {
    openAllTypes();
    window->resize(window->minimumSize());
    QTest::qWait(0);
    ASSERT_EQ(window->ClientWidth(), 500);
    EXPECT_LT(window->toolStrip->geometry().right(), window->WarningLabel->geometry().left());
    auto* more = window->toolStrip->findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(more->isVisible());
    const auto openMore = [more] { QTest::mouseClick(more, Qt::LeftButton); };

    clickInPopup(openMore, window->toolCellTypes);
    EXPECT_TRUE(typesShown());
    clickInPopup(openMore, window->PaintType, paintTypeItem(3));
    EXPECT_EQ(window->paintType, 3);
}

// A tooltip asked for as Qt asks: of the widget the pointer was last over, at the point it
// had there, passed on to the view beneath when that widget shows none.
void AskToolTipAs(QWidget* over, QPoint local, QPoint global) {
    QHelpEvent help(QEvent::ToolTip, local, global);
    QApplication::sendEvent(over, &help);
}

// The tooltip and panel 2 tell of the cell under the pointer, or of none where the legend
// covers the map: on its fold button, and after it moved aside under a resting pointer.
TEST_F(CellTypesViewTest, TheTooltipAndPanelTwoFollowThePointerPastTheLegend) {
    openTypes(900, 700, {5});
    key(Qt::Key_T);
    LegendPanel* panel = legend();
    const QRect home = panel->geometry();
    move(home.bottomLeft() + QPoint(-20, 10));
    EXPECT_EQ(panel2(), "0");
    ASSERT_FALSE(window->mapView().previewRegion().isEmpty());

    // On the fold button: the legend stays, and nothing of the map is shown.
    QToolButton* fold = panel->foldButton();
    QTest::mouseMove(fold, fold->rect().center());
    EXPECT_FALSE(panel->isAside());
    EXPECT_EQ(panel2(), "");
    EXPECT_TRUE(window->mapView().previewRegion().isEmpty());
    AskToolTipAs(fold, fold->rect().center(), fold->mapToGlobal(fold->rect().center()));
    EXPECT_FALSE(QToolTip::isVisible());

    // Onto its rows: it moves aside; the pointer rests where it was, now over the map.
    const QPoint onRows(panel->width() / 2, panel->height() - 4);
    const QPoint global = panel->mapToGlobal(onRows);
    QTest::mouseMove(panel, onRows);
    ASSERT_TRUE(panel->isAside());
    AskToolTipAs(panel, onRows, global);
    ASSERT_TRUE(QToolTip::isVisible());
    const QPoint cell = viewSurface()->mapFromGlobal(global) / window->zoom;
    EXPECT_TRUE(
        QToolTip::text().startsWith(QString("Column %1, row %2 ").arg(cell.x()).arg(cell.y())))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
}

// The wheel scrolls the picture under a resting pointer: panel 2 follows to the cell now
// under it.
TEST_F(CellTypesViewTest, PanelTwoFollowsThePictureScrolledUnderThePointer) {
    // Rows of type 0 and 3 by turns, 40 cells high each, from the picture's top.
    const int width = 200, height = 900;
    std::vector<std::uint32_t> types(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const int pictureRow = height - 1 - y;
        std::fill_n(types.begin() + std::ptrdiff_t(y) * width, width, pictureRow / 40 % 2 * 3);
    }
    openTypes(width, height, types);
    key(Qt::Key_T);
    const QPoint at(50, 10);
    move(at);
    EXPECT_EQ(panel2(), "0");
    const QPoint global = viewSurface()->mapToGlobal(at);
    QWheelEvent notch(QPointF(at), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewSurface(), &notch);
    ASSERT_EQ(window->mapDisplay->scrollPosition(), QPoint(0, 60));
    EXPECT_EQ(panel2(), "3") << "picture row 70";
}

// The tooltip shows only while the pointer rests with no button held, and clear of the
// brush's outline, which grows right and down from the pointer.
TEST_F(CellTypesViewTest, TheTooltipWaitsForARestAndLeavesTheOutlineInSight) {
    openTypes(300, 200, {});
    key(Qt::Key_T);
    QTest::keyClick(window->BrushSize->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window->BrushSize->lineEdit(), "5");
    ASSERT_EQ(window->brushSize, 5);
    window->mapDisplay->setFocus();
    const QPoint at(40, 40);
    const auto askHere = [&] { AskToolTipAs(viewSurface(), at, viewSurface()->mapToGlobal(at)); };
    move(at);
    press(Qt::RightButton, at);
    askHere();
    EXPECT_FALSE(QToolTip::isVisible()) << "a button is held";
    release(Qt::RightButton, at);

    askHere();
    ASSERT_TRUE(QToolTip::isVisible());
    const QRect outline = window->mapView().previewRegion().boundingRect().translated(
        -window->mapDisplay->scrollPosition());
    ASSERT_GE(outline.width(), 5 * window->zoom);
    const QRect outlineOnScreen(viewSurface()->mapToGlobal(outline.topLeft()), outline.size());
    QWidget* tip = nullptr;
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown->objectName() == "qtooltip_label" && shown->isVisible()) {
            tip = shown;
        }
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->geometry().intersects(outlineOnScreen));
    QToolTip::hideText();
}

TEST_F(CellTypesViewTest, TheLegendFoldsOnAClickAndGetsOutOfThePointersWay) {
    // Walls and cliffs from the start, so the strokes below add no row that widens it.
    openTypes(900, 700, {1, 5});
    key(Qt::Key_T);
    LegendPanel* panel = legend();
    const QRect home = panel->geometry();

    // The title stays where it was clicked, so a second click on the same spot unfolds it
    // again rather than paint the map.
    QToolButton* fold = panel->foldButton();
    const QPoint spot = fold->mapTo(viewSurface(), fold->rect().center());
    const auto clickSpot = [&] {
        QWidget* under = viewSurface()->childAt(spot);
        ASSERT_EQ(under, fold) << "the title moved away from the spot clicked";
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(viewSurface(), spot));
    };
    clickSpot();
    EXPECT_TRUE(panel->isFolded());
    EXPECT_LT(panel->height(), home.height());
    EXPECT_FALSE(panel->findChild<QLabel*>()->isVisible());
    EXPECT_EQ(panel->geometry().topLeft(), home.topLeft());
    clickSpot();
    EXPECT_FALSE(panel->isFolded());
    EXPECT_EQ(panel->geometry(), home);
    EXPECT_EQ(window->document.history().steps(), 0u) << "nothing painted";

    // Onto its rows: it moves to the bottom corner, and back once the pointer is well away.
    QTest::mouseMove(panel, QPoint(panel->width() / 2, panel->height() - 4));
    EXPECT_TRUE(panel->isAside());
    EXPECT_EQ(panel->geometry().bottom(), viewSurface()->height() - 5);
    move(home.bottomRight() + QPoint(0, 10));
    EXPECT_TRUE(panel->isAside()) << "still near";
    move(QPoint(40, 300));
    EXPECT_FALSE(panel->isAside());
    EXPECT_EQ(panel->geometry(), home);

    // A stroke dragged into the corner paints under it.
    const QPoint corner(home.right() - 2, home.top() + 2);
    press(Qt::RightButton, QPoint(home.left() - 60, corner.y()));
    move(QPoint(home.left() - 30, corner.y()));
    EXPECT_FALSE(panel->isAside());
    move(corner);
    EXPECT_TRUE(panel->isAside());
    release(Qt::RightButton, corner);
    EXPECT_TRUE(cellAt(corner.x(), corner.y()).blocked);
    EXPECT_TRUE(pictureShowsTypes()) << "the legend is never in the picture";
}

}  // namespace
}  // namespace tessvale::testing

// The editor when memory runs short: a smaller zoom always works, a failed render or open
// puts back what was there, and the editor goes on.

#include "DropDownBox.h"
#include "EditorFixture.h"
#include "HandlerGuard.h"
#include "PanelStatusBar.h"
#include "SystemMemory.h"

namespace tessvale::testing {
namespace {

class ShortOfMemoryTest : public EditorTest {
protected:
    void TearDown() override {
        SetAvailableMemoryForTesting(nullptr);
        EditorTest::TearDown();
    }

    // A memory limit of this many bytes, less what the picture shown holds at each check,
    // as a container's limit counts it.
    void limitMemoryTo(std::uint64_t bytes) {
        SetAvailableMemoryForTesting([this, bytes]() -> std::uint64_t {
            const auto held = std::uint64_t(window->mapImage.sizeInBytes());
            return held < bytes ? bytes - held : 0;
        });
    }

    void chooseZoom(int zoom) {
        window->ZoomLevel->setCurrentIndex(zoom - 1);
        emit window->ZoomLevel->activated(zoom - 1);
    }

    QSize pictureAt(int zoom) const { return QSize(400, 300) * zoom; }
};

TEST_F(ShortOfMemoryTest, ASmallerZoomNeedsOnlyItsOwnPicture) {
    openMap(writeMap("map.gat", 400, 300, {1, 0, 0, 1}));
    chooseZoom(5);  // 12 MB
    ASSERT_EQ(window->mapImage.size(), pictureAt(5));
    limitMemoryTo(13'000'000);
    chooseZoom(4);  // 7.7 MB: would not fit beside the 12 MB one
    chooseZoom(3);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    EXPECT_EQ(window->mapImage.size(), pictureAt(3));
    EXPECT_EQ(window->zoom, 3);
    EXPECT_TRUE(pictureMatchesMap());
}

TEST_F(ShortOfMemoryTest, AZoomThatDoesNotFitPutsBackThePictureAtThePreviousZoom) {
    openMap(writeMap("map.gat", 400, 300, {1, 0, 0, 1}));
    chooseZoom(4);
    press(Qt::RightButton, QPoint(9, 9));
    release(Qt::RightButton, QPoint(9, 9));
    limitMemoryTo(10'000'000);
    chooseZoom(5);  // 12 MB
    EXPECT_EQ(errors, QStringList{"Out of memory."});
    EXPECT_EQ(window->zoom, 4);
    EXPECT_EQ(window->ZoomLevel->currentText(), "4 pix/tile");
    EXPECT_EQ(window->mapImage.size(), pictureAt(4));
    EXPECT_TRUE(pictureMatchesMap()) << "a whole picture, never a half-drawn one";
}

TEST_F(ShortOfMemoryTest, WithNoPictureToBeHadTheViewIsEmptyAndTheMapStaysUsable) {
    openMap(writeMap("map.gat", 400, 300, {1, 0, 0, 1}));
    chooseZoom(2);
    limitMemoryTo(100'000);
    chooseZoom(3);
    EXPECT_EQ(errors, QStringList{"Out of memory."});
    EXPECT_TRUE(window->mapImage.isNull());
    EXPECT_EQ(window->zoom, 2);
    EXPECT_TRUE(window->mapLoaded);
    EXPECT_TRUE(window->ZoomLevel->isEnabled() && window->mnSave_->isEnabled());
    press(Qt::RightButton, QPoint(4, 4));  // paints cells, with no picture to draw into
    release(Qt::RightButton, QPoint(4, 4));
    EXPECT_TRUE(cellAt(2, 2).blocked);

    // An export draws the picture it needs, or says why it cannot.
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("a.bmp")), 1});
    window->mnExportAsImage->trigger();
    EXPECT_EQ(errors, (QStringList{"Out of memory.", "Out of memory."}));
    SetAvailableMemoryForTesting(nullptr);
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("a.bmp")), 1});
    window->mnExportAsImage->trigger();
    EXPECT_EQ(window->mapImage.size(), pictureAt(2));
    EXPECT_EQ(ReadBytes(dir.file("a.bmp")).size(), 54u + 800 * 600 * 3);

    chooseZoom(1);
    EXPECT_EQ(window->mapImage.size(), pictureAt(1));
    EXPECT_TRUE(pictureMatchesMap());
}

// The new map's grid fits, its picture does not, nor then the old map's: the error shows,
// and the old map comes back with its edits and history, with an empty view.
TEST_F(ShortOfMemoryTest, AnOpenThatFailsAndCannotDrawTheOldMapAgainGoesOnAsBefore) {
    openMap(writeMap("old.gat", 30, 20, {1, 0, 0, 1}));
    press(Qt::RightButton, QPoint(2, 2));
    release(Qt::RightButton, QPoint(2, 2));
    ASSERT_TRUE(window->document.hasUnsavedChanges());
    const std::string next = writeMap("new.gat", 50, 40);

    int checks = 0;
    SetAvailableMemoryForTesting([&checks]() -> std::uint64_t {
        return checks++ == 0 ? std::uint64_t(1) << 30 : 0;  // the grid, then nothing
    });
    Guarded([&] {
        window->fileCommands().loadFile(QString::fromStdString(next));
    })();  // as a handler runs
    SetAvailableMemoryForTesting(nullptr);

    EXPECT_EQ(errors, QStringList{"Out of memory."});
    EXPECT_EQ(window->map().name, "old.gat");
    EXPECT_EQ(window->map().width, 30);
    EXPECT_TRUE(window->document.hasUnsavedChanges());
    EXPECT_TRUE(window->document.canUndo());
    EXPECT_TRUE(window->mapImage.isNull());
    EXPECT_EQ(window->statusBar->panelText(0), "old.gat | 30 x 20");
    chooseZoom(1);
    EXPECT_TRUE(pictureMatchesMap());
    EXPECT_TRUE(cellAt(2, 2).blocked);
}

// No columns and 2^31 - 1 rows: every zoom is an empty picture, and nothing overflows.
TEST_F(ShortOfMemoryTest, AMapWithNoColumnsAndAHugeHeightShowsAtEveryZoom) {
    WriteBytes(dir.file("tall.gat"), GatBytes(0, 0x7FFFFFFF, {}));
    openMap(dir.file("tall.gat"));
    for (int zoom = 2; zoom <= 5; ++zoom) {
        chooseZoom(zoom);
        EXPECT_TRUE(window->mapImage.isNull());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    EXPECT_EQ(window->statusBar->panelText(0), "tall.gat | 0 x 2147483647");
    press(Qt::LeftButton, QPoint(3, 3));
    release(Qt::LeftButton, QPoint(3, 3));
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("out.gat")), 1});
    window->mnSave_->trigger();
    EXPECT_EQ(ReadBytes(dir.file("out.gat")), ReadBytes(dir.file("tall.gat")));
}

}  // namespace
}  // namespace tessvale::testing

// Opening, painting and saving again and again holds no more memory than doing it once.

#include <malloc.h>

#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QLineEdit>
#include <functional>

#include "DialogAnswers.h"
#include "EditorFixture.h"

namespace tessvale::testing {
namespace {

// Bytes of the heap in use. Accurate only with glibc's per-thread cache of freed blocks
// turned off (ExactHeapMain.cpp sees to it): blocks parked there count as in use.
std::int64_t HeapInUse() {
    QCoreApplication::processEvents();  // deferred deletes, so each reading sees them done
    return std::int64_t(mallinfo2().uordblks);
}

class RepeatedOpeningTest : public EditorTest {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
        EditorTest::SetUp();
        previousFolder_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(dir.path().string()));  // where the dialogs open
        writeMap(kName, 200, 150, {1, 0, 0, 1});
    }
    void TearDown() override {
        if (!previousFolder_.isEmpty()) {
            QDir::setCurrent(previousFolder_);
        }
        EditorTest::TearDown();
    }

    // Heap growth a cycle, on average over cycles run after warmUp of them: the caches of Qt
    // that a first use fills are full by then.
    std::int64_t growthPerCycle(int warmUp, int cycles, const std::function<void(int)>& cycle) {
        for (int i = 0; i < warmUp; ++i) {
            cycle(i);
        }
        const std::int64_t before = HeapInUse();
        for (int i = 0; i < cycles; ++i) {
            cycle(warmUp + i);
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
        return (HeapInUse() - before) / cycles;
    }

    // A stroke of its own in every cycle: barrier and open by turns, on the same cell.
    void paint(int cycle) {
        const Qt::MouseButton button = cycle % 2 == 0 ? Qt::RightButton : Qt::LeftButton;
        press(button, QPoint(5, 5));
        release(button, QPoint(5, 5));
        ASSERT_TRUE(window->document.hasUnsavedChanges());
    }

    static constexpr const char* kName = "map.gat";

private:
    QString previousFolder_;
};

// Types the map's name over whatever the file dialog shows, as a user does, and takes it.
void AnswerWithMapName() {
    AnswerNextDialog<QFileDialog>([](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, "map.gat");
        QTest::keyClick(name, Qt::Key_Return);
    });
}

// Each file dialog is a new one; what Qt keeps of it must not pile up (its icons did, in
// Qt's pixmap cache: about 3 KB a cycle here, far more with a desktop's icon theme).
TEST_F(RepeatedOpeningTest, CyclesThroughTheRealFileDialogsHoldNoMoreMemory) {
    window->setDialogs(std::make_unique<QtDialogs>());
    const std::int64_t growth = growthPerCycle(3, 12, [this](int cycle) {
        AnswerWithMapName();
        window->mnOpen_->trigger();
        ASSERT_EQ(window->map().name, kName);
        paint(cycle);
        AnswerWithMapName();
        window->mnSave_->trigger();
        ASSERT_FALSE(window->document.hasUnsavedChanges()) << "cycle " << cycle << " saved nothing";
    });
    EXPECT_LT(growth, 1024) << "bytes a cycle";
}

// The Open dialog opened and cancelled, as a user looking for a map does, with no icon theme
// and with a desktop's: what each dialog leaves behind must not pile up.
TEST_F(RepeatedOpeningTest, OpenDialogsCancelledHoldNoMoreMemory) {
    window->setDialogs(std::make_unique<QtDialogs>());
    for (int i = 0; i < 10; ++i) {
        writeMap("map" + std::to_string(i) + ".gat", 4, 4);
    }
    const QString themeBefore = QIcon::themeName();
    for (const QString& theme : {QString(), QStringLiteral("Adwaita")}) {
        QIcon::setThemeName(theme);
        const std::int64_t growth = growthPerCycle(5, 40, [this](int) {
            AnswerNextDialog<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
            window->mnOpen_->trigger();
        });
        EXPECT_LT(growth, 256) << "bytes a dialog, icon theme \"" << theme.toStdString() << '"';
    }
    QIcon::setThemeName(themeBefore);
}

// The editor's own part, with nothing of the dialogs around it: many quick cycles, a tight
// bound.
TEST_F(RepeatedOpeningTest, CyclesOfOpenPaintAndSaveHoldNoMoreMemory) {
    const QString path = QString::fromStdString(dir.file(kName));
    const std::int64_t growth = growthPerCycle(5, 100, [this, &path](int cycle) {
        dialogs->openAnswers.push_back(FileChoice{path, 1});
        window->mnOpen_->trigger();
        paint(cycle);
        dialogs->saveAnswers.push_back(FileChoice{path, 1});
        window->mnSave_->trigger();
        ASSERT_FALSE(window->document.hasUnsavedChanges()) << "cycle " << cycle << " saved nothing";
        // What the scripted dialogs record of each request would grow, not the editor.
        dialogs->openRequests.clear();
        dialogs->saveRequests.clear();
    });
    EXPECT_LT(growth, 16) << "bytes a cycle";
}

}  // namespace
}  // namespace tessvale::testing

/*
 * Drives the about box the way the main window uses it. A shown QWidget stands in for the main
 * window and is disabled before each showing; the box gets that widget as its owner. The tests
 * close the box in every way a user can, twice over, and check that it ends up hidden but not
 * deleted and that the main window is enabled again. They also check the box's fixed size, where
 * it opens, its labels and its picture.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>
#include <iterator>
#include <memory>

#include "uAbout.h"

namespace tessvale {
namespace {

// A plain widget stands in for the main window, which disables itself before showing the box.
class AboutBoxTest : public testing::Test {
protected:
    void SetUp() override {
        mainWindow.show();
        // The box takes the widget as its main window but not as its Qt parent, as
        // IsAFixedSizeWindowOfItsOwn checks.
        box = std::make_unique<TAboutBox>(&mainWindow);
        watched = box.get();
    }

    void ShowBox() {
        // This mirrors what the main window does before showing the box, so each close has
        // something to re-enable.
        mainWindow.setEnabled(false);
        box->show();
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    }

    // However the box was closed, it is hidden, alive, and the main window works again.
    void ExpectClosedAndKept() {
        // Runs any deleteLater the close may have queued, so that a deleted box shows up here as a
        // null watched pointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(watched.isNull());
        EXPECT_FALSE(box->isVisible());
        EXPECT_TRUE(mainWindow.isEnabled());
    }

    // Declared before box, so box is destroyed first and never outlives the widget it keeps a
    // pointer to.
    QWidget mainWindow;
    std::unique_ptr<TAboutBox> box;
    // Becomes null if Qt deletes the box, which the unique_ptr alone could not detect.
    QPointer<TAboutBox> watched;
};

TEST_F(AboutBoxTest, EveryWayOfClosingHidesTheBoxAndEnablesTheMainWindow) {
    auto* okButton = box->findChild<QPushButton*>("OKButton");
    auto* notes = box->findChild<QPlainTextEdit*>("Acknowledgements");
    ASSERT_NE(okButton, nullptr);
    ASSERT_NE(notes, nullptr);

    const std::function<void()> ways[] = {
        [&] { QTest::mouseClick(okButton, Qt::LeftButton); },
        // Escape typed while the acknowledgements have the focus reaches the box too.
        [&] { QTest::keyClick(notes, Qt::Key_Escape); },
        [&] { QTest::keyClick(okButton, Qt::Key_Return); },
        // What the title bar's close button and Alt+F4 do.
        [&] { EXPECT_TRUE(box->close()); },
    };
    // The second round shows that each way of closing leaves the box fit to be shown and closed
    // again.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t way = 0; way < std::size(ways); ++way) {
            SCOPED_TRACE(testing::Message() << "way " << way << ", round " << round);
            ShowBox();
            ASSERT_TRUE(box->isVisible());
            EXPECT_FALSE(mainWindow.isEnabled());
            EXPECT_TRUE(box->isEnabled());  // not a child of the disabled main window
            ways[way]();
            ExpectClosedAndKept();
        }
    }
}

TEST_F(AboutBoxTest, IsAFixedSizeWindowOfItsOwn) {
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->objectName(), "AboutBox");
    EXPECT_EQ(box->windowTitle(), "Tessvale - About");
    EXPECT_FALSE(box->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowCloseButtonHint);
    ShowBox();
    box->resize(600, 500);
    // The 600x500 request has no effect, because the minimum and maximum sizes are equal.
    EXPECT_EQ(box->size(), QSize(468, 408));
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
}

TEST_F(AboutBoxTest, IsCentredTheFirstTimeOnlyAndComesBackWhereItWasLeft) {
    ShowBox();
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QPoint boxCentre = box->frameGeometry().center();
    // Allows one pixel, since the centre of a rect with even sides rounds.
    EXPECT_LE((boxCentre - screenCentre).manhattanLength(), 1);

    const QPoint leftAt = box->pos() + QPoint(-40, 30);
    box->move(leftAt);
    box->close();
    ShowBox();
    // The second showing must not centre the box again.
    EXPECT_EQ(box->pos(), leftAt);
}

TEST_F(AboutBoxTest, ShowsTheProductAndItsVersion) {
    const auto text = [this](const char* name) {
        auto* label = box->findChild<QLabel*>(name);
        EXPECT_NE(label, nullptr) << name;
        EXPECT_EQ(label ? label->parentWidget()->objectName() : QString(), "ViewPanel") << name;
        EXPECT_EQ(label ? label->textFormat() : Qt::AutoText, Qt::PlainText) << name;
        return label ? label->text() : QString();
    };
    EXPECT_EQ(text("ProductName"), "Tessvale");
    EXPECT_EQ(text("VersionNumber"), "Version Number: 1.0b");
    EXPECT_EQ(text("VersionDate"), "Version Date: 19 Dec 2005");
    EXPECT_TRUE(text("Author").contains("Tessvale developers"));
    EXPECT_TRUE(text("Copyright").contains("Tessvale developers"));
    EXPECT_TRUE(text("Contact").startsWith("Contact:"));

    auto* notes = box->findChild<QPlainTextEdit*>("Acknowledgements");
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->toPlainText().contains("Independent JPEG Group"));
}

TEST_F(AboutBoxTest, ProgramIconShowsTheMapPictureFromTheResources) {
    auto* icon = box->findChild<QLabel*>("ProgramIcon");
    ASSERT_NE(icon, nullptr);
    const QPixmap picture = icon->pixmap();
    ASSERT_FALSE(picture.isNull());
    // The pixmap keeps the picture's own 98x178 size; scaled contents draw it into the label's
    // smaller area.
    EXPECT_EQ(picture.size(), QSize(98, 178));
    EXPECT_TRUE(icon->hasScaledContents());
    // The picture's corner is a barrier cell and its top row has open ground.
    const QImage image = picture.toImage();
    // The corner pixel must read gray 100 give or take 12, and a top-row pixel over 235.
    EXPECT_NEAR(qGray(image.pixel(2, 2)), 100, 12);
    EXPECT_GT(qGray(image.pixel(24, 10)), 235);
}

}  // namespace
}  // namespace tessvale

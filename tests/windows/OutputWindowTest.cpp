/*
 * Checks the output window's starting state, and that even when it has an owner it opens as its
 * own top-level window whose memo takes typed lines after the column headings.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "uOutput.h"

namespace tessvale {
namespace {

TEST(OutputWindowTest, StartsHiddenWithTheColumnHeadingsOnly) {
    Toutput output;
    EXPECT_TRUE(output.isWindow());
    EXPECT_TRUE(output.isHidden());
    EXPECT_EQ(output.windowTitle(), "output");
    auto* memo = output.findChild<QPlainTextEdit*>("memo");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), "map x, map y, bmp x1, bmp y1, bmp x2, bmp y2");
}

TEST(OutputWindowTest, StaysATopLevelWindowWhenOwnedAndItsMemoIsEditable) {
    QWidget owner;
    // Deleted by owner, its Qt parent, when the test ends.
    auto* output = new Toutput(&owner);
    EXPECT_TRUE(output->isWindow());
    output->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(output));
    auto* memo = output->findChild<QPlainTextEdit*>("memo");
    ASSERT_NE(memo, nullptr);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "3, 4");
    EXPECT_EQ(memo->toPlainText(), "map x, map y, bmp x1, bmp y1, bmp x2, bmp y2\n3, 4");
}

}  // namespace
}  // namespace tessvale

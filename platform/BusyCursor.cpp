/*
 * Counts live busy scopes in file-wide state. The first constructor puts up the wait cursor and
 * runs the test hook, and the last destructor takes the cursor down.
 */
#include "BusyCursor.h"

#include <QApplication>
#include <QCursor>

namespace tessvale {
namespace {

int depth = 0;
std::function<void()> startedHook;

}  // namespace

BusyCursor::BusyCursor() {
    if (depth++ == 0) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        if (startedHook) {
            startedHook();
        }
    }
}

BusyCursor::~BusyCursor() {
    // Restores only when the count drops to zero, so an inner scope ending leaves the outer
    // scope's wait cursor up.
    if (--depth == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void BusyCursor::SetStartedHookForTesting(std::function<void()> hook) {
    startedHook = std::move(hook);
}

}  // namespace tessvale

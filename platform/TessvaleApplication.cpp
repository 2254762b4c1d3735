#include "TessvaleApplication.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <new>
#include <stdexcept>

#include "CaptionRoom.h"
#include "HandlerGuard.h"

namespace tessvale {
namespace {

TessvaleApplication::MessageHandler errorHandler;
TessvaleApplication::MessageHandler messageHandler;

void RunBox(QMessageBox& box) {
    box.setWindowTitle(TessvaleApplication::Title());
    box.setTextFormat(Qt::PlainText);  // messages carry names and paths, shown as typed
    box.setStandardButtons(QMessageBox::Ok);
    KeepRoomForCaption(box);
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        box.move(screen->availableGeometry().center() - box.rect().center());
    }
    box.exec();
}

}  // namespace

TessvaleApplication::TessvaleApplication(int& argc, char** argv) : QApplication(argc, argv) {
    NameApplication();
}

void TessvaleApplication::NameApplication() {
    // No display name: Qt would add it to the title of every window (" \u2014 Tessvale"),
    // where each window shows exactly its own title.
    QCoreApplication::setApplicationName(Title());
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSVALE_VERSION));
}

QString TessvaleApplication::Title() {
    return QStringLiteral("Tessvale");
}

QString TessvaleApplication::ErrorText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar('.')) {
        return message + '.';
    }
    return message;
}

void TessvaleApplication::ShowError(const QString& message) {
    const QString text = ErrorText(message);
    if (errorHandler) {
        errorHandler(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString(), text);
    RunBox(box);
}

void TessvaleApplication::ShowMessage(const QString& message) {
    if (messageHandler) {
        messageHandler(message);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString(), message);
    RunBox(box);
}

void TessvaleApplication::SetErrorHandler(MessageHandler handler) {
    errorHandler = std::move(handler);
}

void TessvaleApplication::SetMessageHandler(MessageHandler handler) {
    messageHandler = std::move(handler);
}

// Event handlers that Qt calls directly (close, resize) are guarded here as well.
bool TessvaleApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

void ReportCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            TessvaleApplication::ShowError("Out of memory");
        } catch (const std::exception& error) {
            TessvaleApplication::ShowError(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            TessvaleApplication::ShowError("Unknown error");
        }
    } catch (...) {
        // Showing the error failed too; there is nothing left to tell the user with.
    }
}

}  // namespace tessvale

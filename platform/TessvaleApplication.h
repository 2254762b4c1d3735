#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace tessvale {

// The application object: its title, its error handler and its simple message box.
class TessvaleApplication : public QApplication {
    Q_OBJECT
public:
    TessvaleApplication(int& argc, char** argv);

    // The application title: the caption of every message and error box.
    static QString Title();
    // Sets the program's name and version, also where no TessvaleApplication is made.
    static void NameApplication();

    // The error box: caption the title, error icon, OK, and a full stop added when the
    // message ends in a character that sorts after ".".
    static QString ErrorText(const QString& message);
    static void ShowError(const QString& message);
    // The program's own message box: no icon, one OK, centred on the screen.
    static void ShowMessage(const QString& message);

    // Tests and the main window's dialog seam replace how the two boxes are shown.
    using MessageHandler = std::function<void(const QString&)>;
    static void SetErrorHandler(MessageHandler handler);
    static void SetMessageHandler(MessageHandler handler);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tessvale

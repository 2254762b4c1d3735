#pragma once

#include <QColor>
#include <QFileIconProvider>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace tessvale {

struct FileDialogOptions {
    QString title;
    QString folder;
    QStringList filters;         // "Gravity GAT files (*.gat)", ...
    QStringList filterSuffixes;  // when given, the default suffix follows the chosen filter
    QString defaultSuffix;       // added to a name typed without an extension
    int filterIndex = 1;         // counted from 1
    bool mustExist = false;
};

struct FileChoice {
    QString path;
    int filterIndex = 0;  // the filter the user ended on, counted from 1
};

enum class SaveChangesAnswer { Save, Discard, Cancel };

// Every dialog and message box the main window shows goes through here, so that tests
// can answer them in place of a user.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual std::optional<FileChoice> openFile(QWidget* owner,
                                               const FileDialogOptions& options) = 0;
    virtual std::optional<FileChoice> saveFile(QWidget* owner,
                                               const FileDialogOptions& options) = 0;
    virtual std::optional<QColor> pickColor(QWidget* owner) = 0;
    virtual SaveChangesAnswer askSaveChanges(QWidget* owner, const QString& question) = 0;
    virtual void showMessage(const QString& text) = 0;
};

// The real thing: Qt's file, colour and message dialogs.
class QtDialogs : public Dialogs {
public:
    std::optional<FileChoice> openFile(QWidget* owner, const FileDialogOptions& options) override;
    std::optional<FileChoice> saveFile(QWidget* owner, const FileDialogOptions& options) override;
    std::optional<QColor> pickColor(QWidget* owner) override;
    SaveChangesAnswer askSaveChanges(QWidget* owner, const QString& question) override;
    void showMessage(const QString& text) override;

private:
    // One for every file dialog. Qt keeps the icons it scales in its pixmap cache, keyed by
    // the pixmap scaled; a dialog with icons of its own would load them afresh and leave
    // another set of copies in the cache each time it is shown, until the cache is full.
    QFileIconProvider iconProvider_;
};

}  // namespace tessvale

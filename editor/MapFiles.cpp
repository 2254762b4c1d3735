// The map's own file, where the file dialogs start, and the question before a file is
// replaced.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "BusyCursor.h"
#include "PanelStatusBar.h"
#include "uInterface.h"

namespace tessvale {
namespace {

const char* const kRecentFolderKey = "files/recentFolder";

// Our own file under the user's configuration folder, whatever the application is called.
QSettings EditorSettings() {
    return QSettings(QStringLiteral("tessvale"), QStringLiteral("tessvale"));
}

bool SameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) {
        return false;
    }
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

}  // namespace

QString TfInterface::mapFolder() const {
    return mapFile_.isEmpty() ? QDir::currentPath() : QFileInfo(mapFile_).absolutePath();
}

// The folder of the last map opened or saved, in this run or an earlier one; a folder that
// has gone since counts as none.
QString TfInterface::recentMapFolder() const {
    const QString folder = EditorSettings().value(kRecentFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

void TfInterface::rememberMapFolder(const QString& path) const {
    EditorSettings().setValue(kRecentFolderKey, QFileInfo(path).absolutePath());
}

// The save dialog until the user takes a file: one that exists, other than ownFile, only
// once they agree to replace it. No goes back to the dialog, as the user left it.
std::optional<FileChoice> TfInterface::chooseFileToWrite(FileDialogOptions options,
                                                         const QString& ownFile) {
    for (;;) {
        std::optional<FileChoice> choice = dialogs_->saveFile(this, options);
        if (!choice || !QFileInfo::exists(choice->path) || SameFile(choice->path, ownFile)) {
            return choice;
        }
        const QFileInfo chosen(choice->path);
        const QString question =
            QString("%1 already exists. Do you want to replace it?").arg(chosen.fileName());
        if (dialogs_->askReplace(this, question)) {
            return choice;
        }
        options.folder = chosen.absolutePath();
        options.fileName = chosen.fileName();
        if (choice->filterIndex > 0) {
            options.filterIndex = choice->filterIndex;
        }
    }
}

void TfInterface::saveToOwnFile() {
    {
        const BusyCursor busy;
        document.save(mapFileBytes_);
    }
    rememberMapFolder(mapFile_);
}

// After a save the map is the file written: its name, its folder, the target of the next
// quick save.
void TfInterface::followSavedFile(const QString& path) {
    mapFile_ = QFileInfo(path).absoluteFilePath();
    mapFileBytes_ = QFile::encodeName(mapFile_).toStdString();
    document.rename(MapNameOf(mapFileBytes_));
    showNameAndSize();
    rememberMapFolder(mapFile_);
}

}  // namespace tessvale

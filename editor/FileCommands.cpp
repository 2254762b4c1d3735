#include "FileCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <filesystem>
#include <iterator>
#include <utility>

#include "BusyCursor.h"
#include "Choices.h"
#include "MapDocument.h"
#include "MapView.h"
#include "PanelStatusBar.h"
#include "PictureFile.h"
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

FileCommands::FileCommands(TfInterface& window) : window_(window) {}

void FileCommands::openWithDialog() {
    if (!confirmUnsavedChanges()) {
        return;
    }
    FileDialogOptions options;
    options.title = "Tessvale - Open RO .gat file...";
    options.folder = recentMapFolder();
    options.filters = QStringList{"Gravity GAT files (*.gat)"};
    options.mustExist = true;
    if (const auto choice = window_.dialogs().openFile(&window_, options)) {
        loadFile(choice->path);
    }
}

// The new map is read into a record of its own, so a file that fails to load leaves the
// editor exactly as it was.
void FileCommands::loadFile(const QString& path) {
    loadFile(QFile::encodeName(path).toStdString());
}

void FileCommands::loadFile(const std::string& fileName) {
    {
        const BusyCursor busy;
        TTessvaleMap loaded;
        LoadMap(fileName, loaded);
        window_.showNewMap(std::move(loaded));
        // The name's own bytes are kept for quick saves: a name that is not valid UTF-8 would
        // not survive a trip through QString.
        mapFileBytes_ = std::filesystem::absolute(fileName).string();
        mapFile_ = QFile::decodeName(mapFileBytes_.c_str());
    }
    rememberMapFolder(mapFile_);
    warnIfCellsWereMissing();
}

void FileCommands::forgetMapFile() {
    mapFile_.clear();
    mapFileBytes_.clear();
}

void FileCommands::showNameAndSize() {
    const MapDocument& document = window_.document;
    window_.statusBar->setPanelText(0, QString("%1 | %2 x %3")
                                           .arg(QString::fromStdString(document.name()))
                                           .arg(document.width())
                                           .arg(document.height()));
}

// A file cut short opens as the format says, its missing cells made up; the next save would
// write them as if they had been there, so the user hears of it once.
void FileCommands::warnIfCellsWereMissing() {
    const MapDocument& document = window_.document;
    const std::int64_t cells = std::int64_t(document.width()) * document.height();
    if (document.cellsInFile() >= cells) {
        return;
    }
    window_.dialogs().showMessage(
        QString("%1 holds only %2 of its %3 x %4 cells; the missing cells were filled in.")
            .arg(QString::fromStdString(document.name()))
            .arg(document.cellsInFile())
            .arg(document.width())
            .arg(document.height()));
}

bool FileCommands::saveWithDialog() {
    FileDialogOptions options;
    options.title = "Tessvale - Save RO .gat file...";
    options.folder = mapFolder();
    options.fileName = mapFile_.isEmpty() ? QString::fromStdString(window_.document.name())
                                          : QFileInfo(mapFile_).fileName();
    options.filters = QStringList{"gat file (*.gat)"};
    options.defaultSuffix = "gat";
    const auto choice = chooseFileToWrite(options, mapFile_);
    if (!choice) {
        window_.dialogs().showMessage("The file was not exported successfully.");
        return false;
    }
    {
        const BusyCursor busy;
        window_.document.save(QFile::encodeName(choice->path).toStdString());
    }
    followSavedFile(choice->path);
    return true;
}

void FileCommands::quickSave() {
    if (!window_.mnSave_->isEnabled()) {
        return;
    }
    if (mapFile_.isEmpty()) {
        window_.mnSave_->trigger();
        return;
    }
    saveToOwnFile();
}

// Writes the map to its own file, as Save... writes the file chosen.
void FileCommands::saveToOwnFile() {
    {
        const BusyCursor busy;
        window_.document.save(mapFileBytes_);
    }
    rememberMapFolder(mapFile_);
}

// After a save the map is the file written: its name, its folder, the target of the next
// quick save.
void FileCommands::followSavedFile(const QString& path) {
    mapFile_ = QFileInfo(path).absoluteFilePath();
    mapFileBytes_ = QFile::encodeName(mapFile_).toStdString();
    window_.document.rename(MapNameOf(mapFileBytes_));
    showNameAndSize();
    rememberMapFolder(mapFile_);
}

bool FileCommands::confirmUnsavedChanges() {
    const MapDocument& document = window_.document;
    if (!document.hasUnsavedChanges()) {
        return true;
    }
    const QString question = QString("The map %1 has unsaved changes. Save them first?")
                                 .arg(QString::fromStdString(document.name()));
    switch (window_.dialogs().askSaveChanges(&window_, question)) {
        case SaveChangesAnswer::Save:
            // As Ctrl+S saves: to the map's own file, the dialog only for a map with none.
            if (mapFile_.isEmpty()) {
                return saveWithDialog();
            }
            saveToOwnFile();
            return true;
        case SaveChangesAnswer::Discard:
            return true;
        case SaveChangesAnswer::Cancel:
            break;
    }
    return false;
}

void FileCommands::exportPicture() {
    FileDialogOptions options;
    options.title = "Tessvale - Export to image...";
    options.folder = mapFolder();
    for (const ExportFormatChoice& format : kExportFormats) {
        options.filters << QString::fromLatin1(format.filter);
        // A name typed without an extension gets the one of the format chosen.
        options.filterSuffixes << QString::fromLatin1(format.suffix);
    }
    options.defaultSuffix = options.filterSuffixes.constFirst();
    options.filterIndex = 1;
    const MapDocument& document = window_.document;
    options.fileName = QFileInfo(QString::fromStdString(document.name())).completeBaseName() + '.' +
                       options.defaultSuffix;
    // Every file that exists is asked about, the map's own file too: a picture would take
    // the place of the map.
    const auto choice = chooseFileToWrite(options, QString());
    if (!choice) {
        return;
    }
    if (choice->filterIndex < 1 || choice->filterIndex > int(std::size(kExportFormats))) {
        window_.dialogs().showMessage("The file was not exported successfully.");
        return;
    }
    if (document.width() == 0 || document.height() == 0) {
        window_.dialogs().showMessage("The map has no cells, so there is no picture to export.");
        return;
    }
    if (window_.mapImage.isNull()) {
        window_.ShowMap();  // an earlier render ran out of memory: try again, or say so
    }
    writePicture(choice->path, choice->filterIndex);
}

// The format follows the filter chosen, never the name's extension. Unlike the map, a
// picture is never written over in place: it can be made again.
void FileCommands::writePicture(const QString& path, int filterIndex) const {
    const BusyCursor busy;
    WritePictureFile(window_.mapImage, kExportFormats[filterIndex - 1].format,
                     QFile::encodeName(path).toStdString(), Durability::Flushed, Links::Follow,
                     InPlaceWrites::Refused);
}

QString FileCommands::mapFolder() const {
    return mapFile_.isEmpty() ? QDir::currentPath() : QFileInfo(mapFile_).absolutePath();
}

// The folder of the last map opened or saved, in this run or an earlier one; a folder that
// has gone since counts as none.
QString FileCommands::recentMapFolder() const {
    const QString folder = EditorSettings().value(kRecentFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

void FileCommands::rememberMapFolder(const QString& path) const {
    EditorSettings().setValue(kRecentFolderKey, QFileInfo(path).absolutePath());
}

// The save dialog until the user takes a file: one that exists, other than ownFile, only
// once they agree to replace it. No goes back to the dialog, as the user left it.
std::optional<FileChoice> FileCommands::chooseFileToWrite(FileDialogOptions options,
                                                          const QString& ownFile) {
    for (;;) {
        std::optional<FileChoice> choice = window_.dialogs().saveFile(&window_, options);
        if (!choice || !QFileInfo::exists(choice->path) || SameFile(choice->path, ownFile)) {
            return choice;
        }
        const QFileInfo chosen(choice->path);
        const QString question =
            QString("%1 already exists. Do you want to replace it?").arg(chosen.fileName());
        if (window_.dialogs().askReplace(&window_, question)) {
            return choice;
        }
        options.folder = chosen.absolutePath();
        options.fileName = chosen.fileName();
        if (choice->filterIndex > 0) {
            options.filterIndex = choice->filterIndex;
        }
    }
}

}  // namespace tessvale

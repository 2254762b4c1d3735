#pragma once

#include <QString>
#include <optional>
#include <string>

#include "Dialogs.h"

namespace tessvale {

class TfInterface;

// The map's files: File, Open... and Save..., the map's own file (the one it was opened from
// or last saved to) and Ctrl+S, the questions before edits are dropped or a file is
// replaced, where the file dialogs start, and the file Export as image... writes. The map's
// name and size in status panel 0 go with it.
class FileCommands {
public:
    explicit FileCommands(TfInterface& window);
    FileCommands(const FileCommands&) = delete;
    FileCommands& operator=(const FileCommands&) = delete;

    // File, Open..., after asking about unsaved changes.
    void openWithDialog();
    // Opens the map at path as File, Open does once a file is chosen: on failure the error
    // goes to the error box and the editor stays as it was.
    void loadFile(const QString& path);
    // The same for a name as the file system has it, byte for byte.
    void loadFile(const std::string& fileName);
    // File, Save...: true once the map is written.
    bool saveWithDialog();
    // Ctrl+S: a map with a file of its own is written there at once; any other asks where,
    // as Save... does.
    void quickSave();
    // Asks before edits would be dropped. True when the caller may go on.
    bool confirmUnsavedChanges();
    // Extras, Export as image...: the picture as shown, as a BMP or a JPEG file.
    void exportPicture();

    // The map's own file; empty for a map that came from no file.
    const QString& mapFile() const { return mapFile_; }
    // A new map is shown: it has no file until its opener says which.
    void forgetMapFile();
    void showNameAndSize();
    // The folder of the map's own file; the working folder for a map that came from none.
    QString mapFolder() const;

private:
    void warnIfCellsWereMissing();
    void saveToOwnFile();
    void followSavedFile(const QString& path);
    void writePicture(const QString& path, int filterIndex) const;
    QString recentMapFolder() const;
    void rememberMapFolder(const QString& path) const;
    std::optional<FileChoice> chooseFileToWrite(FileDialogOptions options, const QString& ownFile);

    TfInterface& window_;
    QString mapFile_;
    std::string mapFileBytes_;  // mapFile_ as the file system names it
};

}  // namespace tessvale

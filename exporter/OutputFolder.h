#pragma once

// A map's folder in the tree kept under -o OUT with -r, made and opened one folder at a time
// from OUT's own descriptor, never through a link: a link someone put inside OUT cannot send
// a picture elsewhere. OUT itself is the user's to name, and may be one.

#include <string>

namespace tessvale {

class OutputFolder {
public:
    // Opens out, then each folder of folderInTree ("a/b") under it, making those missing.
    // Raises EInOutError: "File access denied (a folder is a link)" for a link in the way,
    // the system's error otherwise.
    OutputFolder(const std::string& out, const std::string& folderInTree);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // A path to name inside the folder that reaches it through the open descriptor, whatever
    // becomes of the names on the way to it meanwhile.
    std::string pathOf(const std::string& name) const;

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace tessvale

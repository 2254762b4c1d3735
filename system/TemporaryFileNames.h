#pragma once

// The names of the writer's temporary files. Each says whose it is: "." + the target's name
// + ".tessvale-" + the writing process's id + "." + eight hex digits + ".tmp", for example
// ".m.png.tessvale-4242.1f2e3d4c.tmp". A process killed between naming its file and renaming
// it leaves one behind; any later write in that folder sees that its writer is gone (and no
// longer holds the file locked) and removes it.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace tessvale {

// A fresh temporary name for target in this process, from a random number. A long target
// name is cut short, at a character's first byte, so that the whole stays within the
// folder's limit for names.
std::string TemporaryNameFor(const std::string& target, unsigned random);

// The id of the process that made name (a bare name, no folder), if it has the form above.
std::optional<pid_t> WriterOfTemporaryName(std::string_view name);

// Marks the temporary file open at fd as in use for as long as it stays open, so that no
// sweep removes it even where its process id is not seen (another machine, a sandbox).
void LockTemporaryFile(int fd);

// Removes the temporary files in folder whose process has gone and that no one holds
// locked; those of running processes
// (this one's included) and every name of another form stay. Best effort: a file it may not
// remove stays too. A folder of more than a few hundred files is read only at every so many
// calls, so that writing many files into one folder stays linear.
void RemoveLeftTemporaryFiles(const std::string& folder);

}  // namespace tessvale

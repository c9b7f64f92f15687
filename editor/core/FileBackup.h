// keepBackup: the previous version of a file, kept beside it before a save replaces it.
#pragma once

#include <string>

namespace kubbo {

// The name the previous version of path is kept under.
std::string backupPath(const std::string& path);

// Copies the file path names to backupPath(path), replacing an older backup only once the new
// one is complete, so one generation is kept. Nothing is to be kept when path does not exist yet
// or is not a regular file (the save then refuses it for itself). On failure returns false and a
// one-line reason; the save must then stop, and both files are as they were.
bool keepBackup(const std::string& path, std::string& error);

}  // namespace kubbo

// The text of source files named by line information, read on first use from the folders given
// (the image's folder first), so the listing can show the C or assembler line itself.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quarvo {

class SourceFiles {
  public:
    void setFolders(std::vector<std::string> folders);
    // The line (from 1) of the file, or nullptr when the file is not found or is shorter.
    const std::string* line(const std::string& file, std::uint32_t number);

  private:
    std::vector<std::string> folders_;
    std::map<std::string, std::vector<std::string>> files_;  // an empty vector: not found
};

}  // namespace quarvo

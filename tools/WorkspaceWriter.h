// Writes workspace files (.tvw) from a description: for tests and examples only, since
// Torven itself reads workspace files and never writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torven {

struct WorkspaceDescription {
  struct Record {
    int s = 1;     // first value index, counting from 1
    int kind = 0;  // 0 real, 1 complex, anything else is written as it is
    int n = 0;
    std::string name;
    std::string header;
  };
  struct Plot {
    int dataset = 1;
    char symbol = 'l';
  };
  std::string signature = "TORVEN_WORKSPACE";
  std::string text;
  std::vector<Record> records;
  std::vector<Plot> plots;
  std::vector<float> x, y;  // written as V = x.size() values each; y is padded with zeros
};

// The bytes of the file. Unused fields are zero; texts are cut to their fields.
std::string EncodeWorkspaceFile(const WorkspaceDescription& description);

// Reads a description, one statement a line ('#' starts a comment line):
//   signature TEXT | text TEXT | x V... | y V... | dataset real|complex|K S N NAME
//   header LINE (a header line of the last dataset) | plot NUMBER LETTER
// false, with error naming the line, when a line cannot be read.
bool ParseWorkspaceDescription(std::string_view source, WorkspaceDescription& description,
                               std::string& error);

}  // namespace torven

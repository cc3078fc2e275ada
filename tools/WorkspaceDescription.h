// Workspace files (.tvw) from a text description, for crafted files in tests and examples.
#pragma once

#include <string>
#include <string_view>

#include "io/WorkspaceFile.h"

namespace torven {

// Reads a description into image (write it with EncodeWorkspaceFile), one statement a line
// ('#' starts a comment line):
//   signature TEXT | text TEXT | x V... | y V... | dataset real|complex|K S N NAME
//   header LINE (a header line of the last dataset) | plot NUMBER LETTER
// false, with error naming the line, when a line cannot be read.
bool ParseWorkspaceDescription(std::string_view source, WorkspaceFile& image, std::string& error);

}  // namespace torven

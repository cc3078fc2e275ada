// What writing a file came to: every writer (data files, images, metafiles, plain bytes)
// answers with one of these.
#pragma once

#include <string>
#include <utility>

#include "data/Outcome.h"

namespace torven {

enum class WriteCode {
  Written,         // the file holds the new content
  NothingToWrite,  // there was nothing to write (no dataset); no file was touched
  Failed,          // the file could not be written; the old one is untouched
  Stopped,         // the user stopped the writing; the old file is untouched
};

// Ok when Written; when Failed, the message names the file and the reason.
using WriteResult = Outcome<WriteCode>;
inline WriteResult WriteFailure(std::string message) {
  return {WriteCode::Failed, std::move(message)};
}

}  // namespace torven

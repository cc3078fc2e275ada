// What writing a file came to: every writer (data files, images, metafiles, plain bytes)
// answers with one of these.
#pragma once

#include <string>
#include <utility>

namespace torven {

enum class WriteCode {
  Written,         // the file holds the new content
  NothingToWrite,  // there was nothing to write (no dataset); no file was touched
  Failed,          // the file could not be written; the old one is untouched
  Stopped,         // the user stopped the writing; the old file is untouched
};

struct WriteResult {
  WriteCode code = WriteCode::Written;
  std::string error;  // when Failed: names the file and the reason

  static WriteResult Failure(std::string error) { return {WriteCode::Failed, std::move(error)}; }
  bool Written() const { return code == WriteCode::Written; }
};

}  // namespace torven

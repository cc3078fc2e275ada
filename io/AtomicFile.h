// Replacing a file safely: write a temporary file beside it, then rename it over the target.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The target is untouched until Commit succeeds; a failed or abandoned write leaves the old
// file as it was and no temporary file behind.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path) : m_path(std::move(path)) {}
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open();
  bool Write(std::string_view bytes);
  bool Commit();
  // What went wrong, naming the file: "Cannot write /a/b.dat: Permission denied".
  const std::string& Error() const { return m_error; }

 private:
  bool Fail(int error);
  void Discard();

  std::string m_path;     // the target as given (a symbolic link is written through)
  std::string m_target;   // the file that is finally replaced
  std::string m_tempPath;
  std::string m_error;
  int m_fd = -1;
};

// Writes bytes to path through an AtomicFile; false with *error set on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

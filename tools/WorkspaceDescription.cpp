// Workspace files from a text description.
#include "WorkspaceDescription.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "io/WorkspaceFile.h"

namespace torven {

namespace {

// Fills a WorkspaceFile from text, one statement a line. ParseWorkspaceDescription splits each
// line at its first space into a keyword and the rest, and adds to the object as it goes, so the
// order of lines matters where a header belongs to the dataset before it. FitsInt16 guards single
// numbers as they are read; the limits on whole lists are tested after the last line. On failure
// the object keeps what the earlier lines put there.
bool FitsInt16(long long v) { return v >= -32768 && v <= 32767; }

}  // namespace

bool ParseWorkspaceDescription(std::string_view source, WorkspaceFile& d, std::string& error) {
  std::istringstream in{std::string(source)};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Returns false so that a statement can set the message and leave in one return.
    auto fail = [&](const char* why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (line.empty() || line[0] == '#') continue;
    std::string word = line.substr(0, line.find(' '));
    // A keyword alone has an empty rest; without the test, substr would start past the end and
    // throw.
    std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
    if (word == "signature") {
      d.m_signature = rest;
    } else if (word == "text") {
      d.m_text = rest;
    } else if (word == "x" || word == "y") {
      std::istringstream values(rest);
      // Values are appended, so a long list may be spread over several x or y lines.
      for (float v; values >> v;) (word == "x" ? d.m_x : d.m_y).push_back(v);
    } else if (word == "dataset") {
      std::istringstream fields(rest);
      std::string kind;
      WorkspaceFile::Record r;
      if (!(fields >> kind >> r.s >> r.n)) return fail("expected: dataset KIND S N NAME");
      r.kind = kind == "real" ? 0 : kind == "complex" ? 1 : std::atoi(kind.c_str());
      if (!FitsInt16(r.s) || !FitsInt16(r.n) || !FitsInt16(r.kind))
        return fail("a number beyond the file's 16 bits (-32768 to 32767)");
      // Takes the rest of the line, so a name may contain spaces.
      std::getline(fields >> std::ws, r.name);
      d.m_records.push_back(r);
    } else if (word == "header") {
      if (d.m_records.empty()) return fail("a header line needs a dataset before it");
      // Lines "a" and "b" give the header "a\nb\n".
      d.m_records.back().header += rest + "\n";
    } else if (word == "plot") {
      std::istringstream fields(rest);
      WorkspaceFile::PlotEntry p;
      if (!(fields >> p.dataset >> p.symbol)) return fail("expected: plot NUMBER LETTER");
      if (!FitsInt16(p.dataset)) return fail("a number beyond the file's 16 bits (-32768 to 32767)");
      d.m_plotEntries.push_back(p);
    } else {
      return fail("unknown statement");
    }
  }
  if (d.m_y.size() > d.m_x.size()) {
    error = "more y values than x values";
    return false;
  }
  // The counts are 16-bit fields too.
  if (d.m_records.size() > 32767 || d.m_x.size() > 32767 || d.m_plotEntries.size() > 32767) {
    error = "more than 32767 datasets, values or plot entries";
    return false;
  }
  return true;
}

}  // namespace torven

// Writes workspace files (.tvw) from a description: for tests and examples only.
#include "WorkspaceWriter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "io/WorkspaceFile.h"

namespace torven {

namespace {

// Turns a text description into the bytes of a workspace file. ParseWorkspaceDescription fills a
// WorkspaceDescription and EncodeWorkspaceFile lays it out: a header of fixed size, the dataset
// records, the plot entries, then all x and all y values. Numbers are written low byte first
// whatever the host's order. The range checks are in the parser, so a description built by hand
// must keep to 16-bit numbers and counts itself.
void PutInt16(std::string& out, int value) {
  // 258 becomes the bytes 2 and 1; a negative value keeps its two's complement form, -2 giving FE
  // FF.
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutText(std::string& out, const std::string& text, std::size_t size) {
  // One byte less than the field, so a zero always ends the text: "abcdef" in a field of 4 is
  // stored as "abc" and a zero. The size must be at least 1.
  std::string field = text.substr(0, size - 1);
  field.resize(size, '\0');
  out += field;
}

// The caller's count decides the length, not the vector: two values with a count of 3 are followed
// by 0.0.
void PutFloats(std::string& out, const std::vector<float>& values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    float v = i < values.size() ? values[i] : 0.0f;
    std::uint32_t bits;
    // Copies the bit pattern, not the number: 1.0 is 0x3F800000 and goes out as 00 00 80 3F.
    std::memcpy(&bits, &v, 4);
    for (int b = 0; b < 4; ++b) out += static_cast<char>((bits >> (8 * b)) & 0xFF);
  }
}

bool FitsInt16(long long v) { return v >= -32768 && v <= 32767; }

}  // namespace

std::string EncodeWorkspaceFile(const WorkspaceDescription& d) {
  std::string out;
  PutText(out, d.signature, WORKSPACE_SIGNATURE_AREA);
  PutInt16(out, static_cast<int>(d.records.size()));
  PutInt16(out, static_cast<int>(d.x.size()));
  PutText(out, d.text, WORKSPACE_TEXT_SIZE);
  PutInt16(out, static_cast<int>(d.plots.size()));
  // Pads the header to its fixed size, so that the records start at a known place.
  out.resize(WORKSPACE_HEADER_SIZE, '\0');
  for (const WorkspaceDescription::Record& r : d.records) {
    PutInt16(out, r.s);
    // Fields without a counterpart in the description stay zero but keep their width, or
    // everything after them would shift.
    out.append(6, '\0');
    PutInt16(out, r.kind);
    PutInt16(out, r.n);
    out.append(32, '\0');
    PutText(out, r.name, WORKSPACE_RECORD_NAME_SIZE);
    PutText(out, r.header, WORKSPACE_TEXT_SIZE);
  }
  // An entry takes 7 bytes: 2 for the dataset, 1 for the symbol and 4 zeros.
  for (const WorkspaceDescription::Plot& p : d.plots) {
    PutInt16(out, p.dataset);
    out += p.symbol;
    out.append(4, '\0');
  }
  PutFloats(out, d.x, d.x.size());
  // Counted by x, because the header stores one count for both lists.
  PutFloats(out, d.y, d.x.size());
  return out;
}

// Adds to the description it is given: a text without a signature line leaves the signature
// already there, by default the struct's own.
bool ParseWorkspaceDescription(std::string_view source, WorkspaceDescription& d,
                               std::string& error) {
  std::istringstream in{std::string(source)};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    auto fail = [&](const char* why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (line.empty() || line[0] == '#') continue;
    std::string word = line.substr(0, line.find(' '));
    std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
    if (word == "signature") {
      d.signature = rest;
    } else if (word == "text") {
      d.text = rest;
    } else if (word == "x" || word == "y") {
      std::istringstream values(rest);
      for (float v; values >> v;) (word == "x" ? d.x : d.y).push_back(v);
    } else if (word == "dataset") {
      std::istringstream fields(rest);
      std::string kind;
      WorkspaceDescription::Record r;
      if (!(fields >> kind >> r.s >> r.n)) return fail("expected: dataset KIND S N NAME");
      r.kind = kind == "real" ? 0 : kind == "complex" ? 1 : std::atoi(kind.c_str());
      // Checked here because PutInt16 keeps only the low 16 bits: 65537 would be written as 1.
      if (!FitsInt16(r.s) || !FitsInt16(r.n) || !FitsInt16(r.kind))
        return fail("a number beyond the file's 16 bits (-32768 to 32767)");
      std::getline(fields >> std::ws, r.name);
      d.records.push_back(r);
    } else if (word == "header") {
      if (d.records.empty()) return fail("a header line needs a dataset before it");
      d.records.back().header += rest + "\n";
    } else if (word == "plot") {
      std::istringstream fields(rest);
      WorkspaceDescription::Plot p;
      if (!(fields >> p.dataset >> p.symbol)) return fail("expected: plot NUMBER LETTER");
      if (!FitsInt16(p.dataset)) return fail("a number beyond the file's 16 bits (-32768 to 32767)");
      d.plots.push_back(p);
    } else {
      return fail("unknown statement");
    }
  }
  // Encoding writes only as many y values as there are x values, so extra ones would be lost.
  if (d.y.size() > d.x.size()) {
    error = "more y values than x values";
    return false;
  }
  // The counts are 16-bit fields too.
  if (d.records.size() > 32767 || d.x.size() > 32767 || d.plots.size() > 32767) {
    error = "more than 32767 datasets, values or plot entries";
    return false;
  }
  return true;
}

}  // namespace torven

// Workspace files (.tvw): the binary image of several datasets and what to plot, read and
// written.
#include "io/WorkspaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "data/LargeAlloc.h"
#include "io/LittleEndian.h"

namespace torven {

namespace {

// Reads fields in file order. A read that comes up short leaves the stream failed: a text
// keeps what was read, a count that was not read whole is zero. The tests of the failed
// flag stand where the format places them.
class FieldReader {
 public:
  explicit FieldReader(std::FILE* file) : m_file(file) {}
  bool Failed() const { return m_failed; }

  bool Bytes(void* out, std::size_t size) {
    std::size_t got = m_failed ? 0 : std::fread(out, 1, size, m_file);
    if (got != size) {
      m_failed = true;
      std::memset(static_cast<char*>(out) + got, 0, size - got);
    }
    return !m_failed;
  }
  int Int16() {
    unsigned char b[2];
    if (!Bytes(b, 2)) return 0;
    return static_cast<std::int16_t>(b[0] | (b[1] << 8));
  }
  void Skip(std::size_t size) {
    char scratch[64];
    while (size > 0) {
      std::size_t n = size < sizeof scratch ? size : sizeof scratch;
      Bytes(scratch, n);
      size -= n;
    }
  }
  // A text field of size bytes, kept up to its first NUL within its first size − 1 bytes.
  std::string Text(std::size_t size) {
    std::string field(size, '\0');
    Bytes(field.data(), size);
    field.resize(strnlen(field.data(), size - 1));
    return field;
  }
  // count floats, read a slice at a time: a count far beyond the file's size ends with the
  // file instead of asking for memory it never fills.
  void Floats(std::vector<float>& out, int count) {
    static_assert(std::endian::native == std::endian::little, "the file's floats are little-endian");
    constexpr std::size_t kSlice = std::size_t(1) << 20;
    out.clear();
    const std::size_t total = count > 0 ? static_cast<std::size_t>(count) : 0;
    while (out.size() < total && !m_failed) {
      const std::size_t at = out.size(), n = std::min(kSlice, total - at);
      out.resize(at + n, 0.0f);
      Bytes(out.data() + at, n * sizeof(float));
    }
  }

 private:
  std::FILE* m_file;
  bool m_failed = false;
};

// Whether the record's values lie inside X and Y (records of unknown kind use none).
bool RunFits(const WorkspaceFile::Record& r, int values) {
  if (r.kind != 0 && r.kind != 1) return true;
  if (r.n < 0) return false;
  if (r.n == 0) return true;
  long first = r.s - 1L;
  long lastX = first + r.n - 1;
  long lastY = r.kind == 0 ? lastX : first + 2L * r.n - 1;
  return first >= 0 && lastX < values && lastY < values;
}

int ReadImage(std::FILE* file, WorkspaceFile& image) {
  FieldReader in(file);
  image.m_signature = in.Text(WORKSPACE_SIGNATURE_AREA);
  if (image.m_signature.find(WORKSPACE_SIGNATURE) == std::string::npos)
    return WORKSPACE_FILE_NO_SIGNATURE;
  image.m_recordCount = in.Int16();
  image.m_values = in.Int16();
  image.m_text = in.Text(WORKSPACE_TEXT_SIZE);
  if (in.Failed()) return WORKSPACE_FILE_SHORT_HEADER;
  image.m_plotEntryCount = in.Int16();
  in.Skip(WORKSPACE_HEADER_SIZE - 4166);

  for (int i = 0; i < image.m_recordCount; ++i) {
    WorkspaceFile::Record r;
    r.s = in.Int16();
    in.Skip(6);
    r.kind = in.Int16();
    r.n = in.Int16();
    in.Skip(32);
    r.name = in.Text(WORKSPACE_RECORD_NAME_SIZE);
    r.header = in.Text(WORKSPACE_TEXT_SIZE);
    if (in.Failed()) return WORKSPACE_FILE_SHORT_RECORD;
    image.m_records.push_back(std::move(r));
  }
  for (int i = 0; i < image.m_plotEntryCount; ++i) {
    WorkspaceFile::PlotEntry e;
    e.dataset = in.Int16();
    char symbol;
    in.Bytes(&symbol, 1);
    e.symbol = symbol;
    in.Skip(4);
    if (in.Failed()) return WORKSPACE_FILE_SHORT_ENTRY;
    image.m_plotEntries.push_back(e);
  }
  in.Floats(image.m_x, image.m_values);
  if (in.Failed()) return WORKSPACE_FILE_SHORT_X;
  in.Floats(image.m_y, image.m_values);
  if (in.Failed()) return WORKSPACE_FILE_SHORT_Y;

  if (image.m_recordCount < 0 || image.m_values < 0 || image.m_plotEntryCount < 0)
    return WORKSPACE_FILE_INCONSISTENT;
  for (const WorkspaceFile::Record& r : image.m_records)
    if (!RunFits(r, image.m_values)) return WORKSPACE_FILE_INCONSISTENT;
  return WORKSPACE_FILE_READ;
}

}  // namespace

const std::string* WorkspaceFile::GetEntryName(const PlotEntry& entry) const {
  if (entry.dataset < 1 || entry.dataset > static_cast<int>(m_records.size())) return nullptr;
  return &m_records[entry.dataset - 1].name;
}

int LoadWorkspaceFile(Workspace& workspace, const std::string& path, WorkspaceFile& image,
                      std::vector<Dataset*>* byRecord) {
  image = WorkspaceFile();
  if (byRecord) byRecord->clear();
  // Not blocking in open, and only a regular file: a pipe without a writer would hold the
  // window, and a workspace file is no stream.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return WORKSPACE_FILE_CANNOT_OPEN;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return WORKSPACE_FILE_CANNOT_OPEN;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    return WORKSPACE_FILE_CANNOT_OPEN;
  }
  int code = ReadImage(file, image);
  std::fclose(file);
  if (code != WORKSPACE_FILE_READ) return code;

  // Records may share their values: a small file can ask for far more points than it holds.
  // What they need in all is weighed before any is made, and a file is taken whole or not.
  std::size_t bytes = 0;
  for (const WorkspaceFile::Record& r : image.m_records)
    if (r.kind == 0 || r.kind == 1)
      bytes += static_cast<std::size_t>(r.n) * (r.kind == 0 ? 2 : 3) * sizeof(float) + 64;
  if (bytes > MemoryThatCanBeHad()) return WORKSPACE_FILE_NO_MEMORY;
  std::vector<std::unique_ptr<Dataset>> made;
  std::vector<std::size_t> recordOf;
  for (std::size_t i = 0; i < image.m_records.size(); ++i) {
    const WorkspaceFile::Record& r = image.m_records[i];
    std::unique_ptr<Dataset> dataset;
    if (r.kind == 0) {
      dataset = NewDataset<RealDataset>(r.n, r.name, r.header);
    } else if (r.kind == 1) {
      dataset = NewDataset<ComplexDataset>(r.n, r.name, r.header);
    } else {
      continue;
    }
    if (!dataset) return WORKSPACE_FILE_NO_MEMORY;
    if (r.n > 0) dataset->SetColumns(&image.m_x[r.s - 1], &image.m_y[r.s - 1], r.n);
    dataset->ComputeExtrema();
    made.push_back(std::move(dataset));
    recordOf.push_back(i);
  }
  const int before = workspace.GetCount();
  std::vector<Dataset*> added(image.m_records.size(), nullptr);
  for (std::size_t k = 0; k < made.size(); ++k) {
    Dataset* d = workspace.Add(std::move(made[k]));
    if (!d) {
      while (workspace.GetCount() > before) workspace.Remove(workspace.GetAt(before));
      return WORKSPACE_FILE_NO_MEMORY;
    }
    added[recordOf[k]] = d;
  }
  if (byRecord) *byRecord = std::move(added);
  return WORKSPACE_FILE_READ;
}

namespace {

void PutInt16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutText(std::string& out, const std::string& text, std::size_t size) {
  std::string field = text.substr(0, size - 1);
  field.resize(size, '\0');
  out += field;
}

void PutFloats(std::string& out, const std::vector<float>& values, std::size_t count) {
  const std::size_t start = out.size();
  out.resize(start + 4 * count, '\0');
  for (std::size_t i = 0; i < count && i < values.size(); ++i)
    StoreLe32(reinterpret_cast<std::uint8_t*>(&out[start + 4 * i]),
              std::bit_cast<std::uint32_t>(values[i]));
}

}  // namespace

std::string EncodeWorkspaceFile(const WorkspaceFile& image) {
  std::string out;
  PutText(out, image.m_signature, WORKSPACE_SIGNATURE_AREA);
  PutInt16(out, static_cast<int>(image.m_records.size()));
  PutInt16(out, static_cast<int>(image.m_x.size()));
  PutText(out, image.m_text, WORKSPACE_TEXT_SIZE);
  PutInt16(out, static_cast<int>(image.m_plotEntries.size()));
  out.resize(WORKSPACE_HEADER_SIZE, '\0');
  for (const WorkspaceFile::Record& r : image.m_records) {
    PutInt16(out, r.s);
    out.append(6, '\0');
    PutInt16(out, r.kind);
    PutInt16(out, r.n);
    out.append(32, '\0');
    PutText(out, r.name, WORKSPACE_RECORD_NAME_SIZE);
    PutText(out, r.header, WORKSPACE_TEXT_SIZE);
  }
  for (const WorkspaceFile::PlotEntry& p : image.m_plotEntries) {
    PutInt16(out, p.dataset);
    out += p.symbol;
    out.append(4, '\0');
  }
  PutFloats(out, image.m_x, image.m_x.size());
  PutFloats(out, image.m_y, image.m_x.size());
  return out;
}

bool MakeWorkspaceImage(const Workspace& workspace, const std::vector<WorkspacePlot>& plotted,
                        WorkspaceFile& image, bool& cut, std::string& error) {
  image = WorkspaceFile();
  cut = false;
  std::size_t values = 0;
  for (int i = 0; i < workspace.GetCount(); ++i) {
    const Dataset* d = workspace.GetAt(i);
    values += static_cast<std::size_t>(d->GetPointCount()) * (d->GetDimension() == 3 ? 2 : 1);
  }
  if (values > WORKSPACE_VALUES_MAX || workspace.GetCount() > WORKSPACE_VALUES_MAX) {
    error = "A workspace file holds at most " + std::to_string(WORKSPACE_VALUES_MAX) +
            " values; these datasets have " + std::to_string(values) +
            ". Save them as data files instead.";
    return false;
  }
  image.m_x.assign(values, 0.0f);
  image.m_y.assign(values, 0.0f);
  std::size_t at = 0;
  for (int i = 0; i < workspace.GetCount(); ++i) {
    const Dataset* d = workspace.GetAt(i);
    const int n = d->GetPointCount(), k = d->GetDimension();
    WorkspaceFile::Record r;
    r.s = static_cast<int>(at) + 1;
    r.kind = k == 3 ? 1 : 0;
    r.n = n;
    r.name = CutText(d->GetName(), WORKSPACE_RECORD_NAME_SIZE - 1);
    r.header = CutText(d->GetHeader(), WORKSPACE_TEXT_SIZE - 1);
    cut = cut || r.name.size() < d->GetName().size() || r.header.size() < d->GetHeader().size();
    // x in the x array; y (or the real and imaginary parts, in turn) in the y array.
    const float* p = d->GetPoints();
    for (int j = 0; j < n; ++j) {
      image.m_x[at + j] = p[k * j];
      for (int c = 1; c < k; ++c) image.m_y[at + (k - 1) * j + c - 1] = p[k * j + c];
    }
    at += static_cast<std::size_t>(n) * (k - 1);
    image.m_records.push_back(r);
  }
  for (const WorkspacePlot& plot : plotted) {
    const int index = workspace.IndexOf(plot.dataset);
    if (index < 0) {
      error = "A plotted dataset is not in the workspace.";
      return false;
    }
    image.m_plotEntries.push_back({index + 1, plot.symbol});
  }
  image.m_recordCount = static_cast<int>(image.m_records.size());
  image.m_values = static_cast<int>(values);
  image.m_plotEntryCount = static_cast<int>(image.m_plotEntries.size());
  return true;
}

}  // namespace torven

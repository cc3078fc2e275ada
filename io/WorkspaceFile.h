// Workspace files (.tvw): the binary image of several datasets and what to plot, read and
// written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Workspace.h"

namespace torven {

// Results of LoadWorkspaceFile; there is no code 4.
enum WorkspaceFileCode {
  WORKSPACE_FILE_READ = 0,
  WORKSPACE_FILE_CANNOT_OPEN = 1,
  WORKSPACE_FILE_NO_SIGNATURE = 2,   // no "TORVEN_WORKSPACE" in the signature area
  WORKSPACE_FILE_SHORT_HEADER = 3,   // the file ends within the workspace text
  WORKSPACE_FILE_SHORT_RECORD = 5,   // ... within a dataset record
  WORKSPACE_FILE_SHORT_ENTRY = 6,    // ... within a plot entry
  WORKSPACE_FILE_SHORT_X = 7,        // ... within the x array
  WORKSPACE_FILE_SHORT_Y = 8,        // ... within the y array
  WORKSPACE_FILE_INCONSISTENT = 9,   // a negative count, or a record's values outside X or Y
  WORKSPACE_FILE_NO_MEMORY = 10,     // a dataset's points cannot be had (those before are kept)
};

constexpr const char* WORKSPACE_SIGNATURE = "TORVEN_WORKSPACE";
constexpr std::size_t WORKSPACE_SIGNATURE_AREA = 64;
constexpr std::size_t WORKSPACE_TEXT_SIZE = 4096;
constexpr std::size_t WORKSPACE_HEADER_SIZE = 4220;  // offset of the first dataset record
constexpr std::size_t WORKSPACE_RECORD_SIZE = 4165;
constexpr std::size_t WORKSPACE_RECORD_NAME = 44;     // offset of the 25-byte name
constexpr std::size_t WORKSPACE_RECORD_NAME_SIZE = 25;
constexpr std::size_t WORKSPACE_RECORD_HEADER = 69;   // offset of the 4096-byte header
constexpr std::size_t WORKSPACE_ENTRY_SIZE = 7;

// The image of one workspace file, as read.
class WorkspaceFile {
 public:
  struct Record {
    int s = 0;     // first value index, counting from 1, into X and Y
    int kind = 0;  // 0 real, 1 complex; other kinds make no dataset
    int n = 0;     // points
    std::string name;    // at most 24 bytes
    std::string header;  // at most 4095 bytes
  };
  struct PlotEntry {
    int dataset = 0;  // the record, counting from 1
    char symbol = 0;  // 'l', 'p', '+', 'S'; anything else leaves the default
  };

  // The name of the record a plot entry points to; null when its number is outside 1 … N.
  const std::string* GetEntryName(const PlotEntry& entry) const;

  std::string m_signature = WORKSPACE_SIGNATURE;  // a new image is ready to be written
  int m_recordCount = 0;  // N
  int m_values = 0;   // V
  std::string m_text;
  int m_plotEntryCount = 0;  // P
  std::vector<Record> m_records;
  std::vector<PlotEntry> m_plotEntries;
  std::vector<float> m_x;
  std::vector<float> m_y;
};

// Reads the file at path into image; with WORKSPACE_FILE_READ every record of a known kind
// has become a dataset added to the workspace in file order, and byRecord (when given) holds
// for each record the dataset made of it (null for a record of unknown kind); with any other
// code nothing was added.
int LoadWorkspaceFile(Workspace& workspace, const std::string& path, WorkspaceFile& image,
                      std::vector<Dataset*>* byRecord = nullptr);

// The bytes of image as a file: the counts from its vectors, texts cut to their fields, the y
// array padded with zeros to the x array's length, unused fields zero.
std::string EncodeWorkspaceFile(const WorkspaceFile& image);

// Most values each array of a file can hold (its counts are 16-bit).
constexpr int WORKSPACE_VALUES_MAX = 32767;

// One plotted dataset and its symbol letter ('l', 'p', '+', 'S').
struct WorkspacePlot {
  const Dataset* dataset;
  char symbol;
};

// The image of every dataset of workspace, in order, each in its own run of the arrays (a
// complex one takes two y values a point), and the plot entries for plotted. false with
// error when the points do not fit (more than WORKSPACE_VALUES_MAX values) or a plotted
// dataset is not in the workspace; cut says whether a name or header was longer than its
// field.
bool MakeWorkspaceImage(const Workspace& workspace, const std::vector<WorkspacePlot>& plotted,
                        WorkspaceFile& image, bool& cut, std::string& error);

}  // namespace torven

// A dataset: a named run of points held in one contiguous block of 32-bit floats.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "data/ErrorBars.h"
#include "data/LevelOfDetail.h"
#include "data/PointBuffer.h"
#include "data/RemoteSource.h"
#include "data/SpillFile.h"
#include "data/TextOrigin.h"
#include "data/TimeText.h"

namespace torven {

// The distance the nearest-point rule compares: |xi − x| rounded to a float.
inline float NearestDistance(float xi, float x) {
  return static_cast<float>(std::fabs(static_cast<double>(xi) - x));
}

constexpr std::size_t DATASET_NAME_MAX = 254;     // characters; the buffer held 255 bytes
constexpr std::size_t DATASET_HEADER_MAX = 4095;  // characters; the buffer held 4096 bytes

class ExtremaFold;

class Dataset {
 public:
  virtual ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  // A copy of the same kind, points and extrema as they stand; null when it cannot be allocated.
  virtual std::unique_ptr<Dataset> Clone() const = 0;
  // The same with the points kept in a temporary file instead of memory (what undo keeps of
  // a large dataset); null when the file cannot be written. Such a copy has no points to
  // read (GetPoints is null) until SwapContents brings them back.
  virtual std::unique_ptr<Dataset> SpilledClone() const = 0;
  bool IsSpilled() const { return m_spill.Open(); }
  // Whether the two hold the same number of the same points (in memory or in a file).
  bool SamePoints(const Dataset& other) const;

  int GetPointCount() const { return m_pointCount; }
  int GetDimension() const { return m_dimension; }
  float* GetPoints() { return m_points.Data(); }
  const float* GetPoints() const { return m_points.Data(); }
  // 2·d values: element 2k is the minimum and 2k + 1 the maximum of component k.
  float* GetExtrema() { return m_extrema; }
  const float* GetExtrema() const { return m_extrema; }

  // Whether the points asked for could not be had: such a dataset holds no points.
  bool LacksMemory() const { return m_lacksMemory; }

  const std::string& GetName() const { return m_name; }
  const std::string& GetHeader() const { return m_header; }
  // Both cut the text to the field's capacity (at a character boundary).
  void SetName(std::string_view name);
  void SetHeader(std::string_view header);
  // Whether the name is markup to be drawn (x^2, \alpha): only a name the user typed. A name
  // that came from a file (a column's, a file's: time_s, rh_pct) is shown as written.
  bool NameIsMarkup() const { return m_nameIsMarkup; }
  void SetNameIsMarkup(bool markup) { m_nameIsMarkup = markup; }

  // The file the points were read from or last saved to (empty: none), and whether they were
  // made or changed here since (a formula, an operation, an edit) and not saved.
  const std::string& GetFile() const { return m_file; }
  void SetFile(std::string file) { m_file = std::move(file); }
  bool IsUnsaved() const { return m_unsaved; }
  void SetUnsaved(bool unsaved) { m_unsaved = unsaved; }

  // Also notes whether x never decreases along the points (and is finite), which lets the
  // range queries search instead of scanning.
  int ComputeExtrema();
  // Adds count x, y points at the end, in room that grows by doubling, the extrema and the
  // order of x brought up to date with the new points alone (a growing file's new lines).
  // False, nothing changed, for a dataset that cannot grow so (complex, spilled, lent, with
  // error bars or kept elsewhere) or when the memory cannot be had.
  bool AppendPoints(const float* points, int count);
  // What ComputeExtrema finds, from a fold that saw every point of these two-value points as
  // they were written last; false (nothing changed) for any other fold.
  bool TakeExtrema(ExtremaFold& fold);
  // Index of the point whose x is nearest to x (the earlier one on a tie); -1 without points.
  int FindNearest(float x) const;
  // The same by a scan of every point, whatever the order of x.
  int FindNearestByScan(float x) const;
  bool IsSortedByX() const { return m_sortedX && m_loans == 0; }
  // With x in order (as of the last ComputeExtrema, which builds it), the min/max summary of
  // y that lets a plot draw a run of points without reading each; null otherwise.
  const LevelOfDetail* SummaryOfY() const {
    return IsSortedByX() && m_summaryY.Ready() ? &m_summaryY : nullptr;
  }
  // While the points are lent to a script, which may write them at any time, the order of x
  // and the summary of y are not relied on (searches scan, plots draw every point); when the
  // last loan ends they are learnt again from the points. The extrema stay as they are: a
  // script has them found again when it asks.
  void Lend() { ++m_loans; }
  void GiveBack();
  bool IsLent() const { return m_loans > 0; }
  // Takes other's extrema (and what ComputeExtrema noted and built with them) as they stand:
  // for a copy of other's points.
  void CopyExtremaFrom(const Dataset& other);
  bool Overlaps(float a, float b) const;
  // The run of points inside [a, b] (a <= b); false when not visible. first can be last + 1.
  bool GetRange(float a, float b, int& first, int& last) const;

  // Where the points are when they are kept elsewhere (a database table): such a dataset
  // holds none here, its extrema are the source's, and its plot asks the source for each view.
  RemoteSource* Remote() const { return m_remote.get(); }
  void SetRemote(std::shared_ptr<RemoteSource> remote) { m_remote = std::move(remote); }
  const std::shared_ptr<RemoteSource>& RemoteHandle() const { return m_remote; }
  // When x is time: x is seconds after the scale's origin (kept in double: a float alone
  // cannot hold seconds since 1970 to the second); nothing for plain numbers.
  const std::optional<TimeScale>& XTime() const { return m_xTime; }
  void SetXTime(std::optional<TimeScale> scale) { m_xTime = scale; }
  // When the points were read from a text file that may grow: how more of it is read.
  const std::optional<TextOrigin>& ReadFromText() const { return m_textOrigin; }
  void SetReadFromText(std::optional<TextOrigin> origin) { m_textOrigin = origin; }
  // The error bars beside the points (none: empty); set whole, one value per point.
  const ErrorBars& Errors() const { return m_errors; }
  void SetErrors(ErrorBars errors) { m_errors = std::move(errors); }

  // Exchanges everything but the kind with other (points, error bars, extrema, name, header,
  // file and saved state): how an undo puts a dataset's earlier content back in place. With a spilled
  // copy, the points in memory go to a new file and the file's come back into memory. False,
  // nothing done, when the two hold different numbers of values per point, both are spilled,
  // or a file cannot be written or read.
  bool SwapContents(Dataset& other);
  // What the dataset holds in memory, in bytes (points unless spilled, their summary, name
  // and header).
  std::size_t Bytes() const;
  // What its points take on disk while spilled, in bytes; 0 otherwise.
  std::size_t DiskBytes() const { return IsSpilled() ? m_spill.Size() : 0; }

  // Copies whole points first … last from source (d values each) into place.
  void SetRows(const float* source, int first, int last);
  // point i gets x = x[i] and its other d − 1 values from other, read in order.
  void SetColumns(const float* x, const float* other, int n);
  // As SetColumns for points first … last; both sources are read from their start.
  void SetColumnsAt(const float* x, const float* other, int first, int last);

 protected:
  Dataset(int pointCount, int dimension, std::string_view name, std::string_view header);

 private:
  // Moves this one's points to a new file and the spilled one's into memory.
  bool ExchangeWithSpill(Dataset& spilled);
  template <class Kind>
  friend std::unique_ptr<Dataset> SpillAs(const Dataset& from);

  // Extremes of a column without a finite value become 0 and 0.
  void NoExtremaAsZero();

  PointBuffer m_points;  // m_pointCount · m_dimension values, point after point
  ErrorBars m_errors;
  SpillFile m_spill;      // or there, when spilled (m_points is empty)
  float m_extrema[6] = {};
  bool m_sortedX = false;  // as of the last ComputeExtrema
  int m_loans = 0;
  LevelOfDetail m_summaryY;
  bool m_lacksMemory = false;
  int m_pointCount = 0;
  int m_dimension = 0;
  std::string m_name;
  bool m_nameIsMarkup = false;
  std::string m_header;
  std::string m_file;
  bool m_unsaved = false;
  std::shared_ptr<RemoteSource> m_remote;
  std::optional<TimeScale> m_xTime;
  std::optional<TextOrigin> m_textOrigin;
};

class RealDataset : public Dataset {
 public:
  RealDataset(int pointCount, std::string_view name, std::string_view header)
      : Dataset(pointCount, 2, name, header) {}
  std::unique_ptr<Dataset> Clone() const override;
  std::unique_ptr<Dataset> SpilledClone() const override;
};

class ComplexDataset : public Dataset {
 public:
  ComplexDataset(int pointCount, std::string_view name, std::string_view header)
      : Dataset(pointCount, 3, name, header) {}
  std::unique_ptr<Dataset> Clone() const override;
  std::unique_ptr<Dataset> SpilledClone() const override;
};

// A new dataset of the kind with pointCount zeroed points, or null when the memory for them
// cannot be had (the program goes on; the caller reports it).
template <class Kind>
std::unique_ptr<Dataset> NewDataset(int pointCount, std::string_view name, std::string_view header) {
  std::unique_ptr<Kind> d(new (std::nothrow) Kind(pointCount, name, header));
  if (!d || d->LacksMemory()) return nullptr;
  return d;
}

// text cut to at most max bytes without splitting a UTF-8 character.
std::string_view CutText(std::string_view text, std::size_t max);

}  // namespace torven

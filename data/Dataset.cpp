// A dataset: a named run of points held in one contiguous block of 32-bit floats.
#include "data/Dataset.h"

#include <climits>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "data/ExtremaFold.h"
#include "data/LargeAlloc.h"


namespace torven {

std::string_view CutText(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t n = max;
  // Step back over UTF-8 continuation bytes so that no character is split.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

Dataset::Dataset(int pointCount, int dimension, std::string_view name, std::string_view header)
    : m_pointCount(pointCount > 0 ? pointCount : 0), m_dimension(dimension) {
  // What the machine can actually give (an address-space limit included) decides, not the
  // size of its memory: a refusal leaves an empty dataset that says so.
  m_points = PointBuffer(static_cast<std::size_t>(m_pointCount) * m_dimension);
  if (!m_points) {
    m_pointCount = 0;
    m_lacksMemory = true;
  }
  SetName(name);
  SetHeader(header);
}

Dataset::~Dataset() = default;

void Dataset::SetName(std::string_view name) { m_name = CutText(name, DATASET_NAME_MAX); }

void Dataset::SetHeader(std::string_view header) {
  m_header = CutText(header, DATASET_HEADER_MAX);
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

int Dataset::ComputeExtrema() {
  m_sortedX = false;
  m_summaryY.Clear();
  if (m_pointCount == 0) return 0;
  const int d = m_dimension;
  if (d == 2) {
    ExtremaFold fold(m_points.Data(), m_pointCount);
    fold.Fold(0, m_pointCount);
    TakeExtrema(fold);
    return m_pointCount;
  }
  // Missing values (NaN) and infinities are no extremes: the view spans the finite values.
  for (int k = 0; k < d; ++k) {
    m_extrema[2 * k] = kInf;
    m_extrema[2 * k + 1] = -kInf;
  }
  const float* p = m_points.Data();
  bool sorted = std::isfinite(p[0]);
  for (int i = 1; i < m_pointCount && sorted; ++i)
    sorted = std::isfinite(p[i * d]) && p[i * d] >= p[(i - 1) * d];
  FoldFinite(p, 0, m_pointCount - 1, d, m_extrema);
  if (sorted) m_summaryY.Build(m_points.Data(), m_pointCount, d, 1);
  NoExtremaAsZero();
  m_sortedX = sorted;
  return m_pointCount;
}

bool Dataset::AppendPoints(const float* points, int count) {
  if (count <= 0) return true;
  if (m_dimension != 2 || IsSpilled() || m_loans > 0 || m_remote || !m_errors.Empty() ||
      m_pointCount > INT_MAX - count)
    return false;
  const std::size_t before = static_cast<std::size_t>(m_pointCount), values = (before + count) * 2;
  if (m_points.Bytes() < values * sizeof(float)) {
    PointBuffer grown(std::max(values, before * 4));
    if (!grown) return false;
    if (before) std::memcpy(grown.Data(), m_points.Data(), before * 2 * sizeof(float));
    m_points = std::move(grown);
  }
  float* p = m_points.Data();
  std::memcpy(p + before * 2, points, static_cast<std::size_t>(count) * 2 * sizeof(float));
  m_pointCount += count;
  if (before == 0) return ComputeExtrema(), true;
  // The new points' extremes join the old; a column whose extremes are 0 and 0 may have had
  // no finite value (so they say), and is learnt again from all its points.
  float added[4] = {kInf, -kInf, kInf, -kInf};
  FoldFinite(p, static_cast<long long>(before), m_pointCount - 1, 2, added);
  for (int k = 0; k < 2; ++k)
    if (m_extrema[2 * k] == 0 && m_extrema[2 * k + 1] == 0) {
      float all[4] = {kInf, -kInf, kInf, -kInf};
      FoldFinite(p, 0, static_cast<long long>(before) - 1, 2, all);
      m_extrema[2 * k] = all[2 * k], m_extrema[2 * k + 1] = all[2 * k + 1];
    }
  for (int k = 0; k < 2; ++k) {
    m_extrema[2 * k] = std::min(m_extrema[2 * k], added[2 * k]);
    m_extrema[2 * k + 1] = std::max(m_extrema[2 * k + 1], added[2 * k + 1]);
  }
  NoExtremaAsZero();
  bool sorted = m_sortedX;
  for (std::size_t i = before; i < static_cast<std::size_t>(m_pointCount) && sorted; ++i)
    sorted = std::isfinite(p[2 * i]) && p[2 * i] >= p[2 * i - 2];
  m_sortedX = sorted && m_summaryY.Extend(p, m_pointCount);
  if (!m_sortedX) m_summaryY.Clear();
  return true;
}

bool Dataset::TakeExtrema(ExtremaFold& fold) {
  if (m_dimension != 2 || !fold.Complete() || fold.Points() != m_points.Data() || fold.Count() != m_pointCount)
    return false;
  m_summaryY.Clear();
  std::copy(fold.Extrema(), fold.Extrema() + 4, m_extrema);
  const bool sorted = fold.Sorted();
  std::vector<float> level0 = fold.TakeLevel0();
  if (sorted && (level0.empty() || !m_summaryY.Adopt(std::move(level0), m_pointCount, 2, 1)))
    m_summaryY.Build(m_points.Data(), m_pointCount, 2, 1);
  NoExtremaAsZero();
  m_sortedX = sorted;
  return true;
}

void Dataset::GiveBack() {
  if (m_loans == 0 || --m_loans > 0) return;
  float kept[sizeof m_extrema / sizeof *m_extrema];
  std::copy(std::begin(m_extrema), std::end(m_extrema), kept);
  ComputeExtrema();
  std::copy(std::begin(kept), std::end(kept), m_extrema);
}

void Dataset::NoExtremaAsZero() {
  // A column without a finite value has the extremes 0 and 0.
  for (int k = 0; k < m_dimension; ++k)
    if (m_extrema[2 * k] > m_extrema[2 * k + 1]) m_extrema[2 * k] = m_extrema[2 * k + 1] = 0;
}

int Dataset::FindNearest(float x) const {
  if (!IsSortedByX() || !std::isfinite(x)) return FindNearestByScan(x);
  // x never decreases: the distances fall to the nearest point and rise after it (rounding
  // keeps that order, though it may make neighbours equal). The scan returns the earliest
  // point of least distance; find the same one.
  const std::size_t d = m_dimension;
  auto xAt = [&](int i) { return m_points.Data()[i * d]; };
  int lo = 0, hi = m_pointCount;  // the first point whose x is not below the value
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (xAt(mid) < x)
      lo = mid + 1;
    else
      hi = mid;
  }
  const int j = lo;
  if (j == 0) return 0;
  const float left = NearestDistance(xAt(j - 1), x);
  if (j < m_pointCount && NearestDistance(xAt(j), x) < left) return j;
  // The earliest point before j whose distance equals the least one: distances there do
  // not rise toward j, so the points at that distance end at j − 1.
  int a = 0, b = j - 1;
  while (a < b) {
    int mid = a + (b - a) / 2;
    if (NearestDistance(xAt(mid), x) <= left)
      b = mid;
    else
      a = mid + 1;
  }
  return a;
}

int Dataset::FindNearestByScan(float x) const {
  if (m_pointCount == 0) return -1;
  const int d = m_dimension;
  // A point without x (NaN) is never the nearest, unless no point has one.
  int best = 0;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (int i = 0; i < m_pointCount; ++i) {
    float distance = NearestDistance(m_points.Data()[i * std::size_t(d)], x);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

bool Dataset::Overlaps(float a, float b) const {
  if (b < a) std::swap(a, b);
  if (m_extrema[0] > b) return false;
  return !(m_extrema[1] < a);
}

bool Dataset::GetRange(float a, float b, int& first, int& last) const {
  if (m_pointCount == 0 || !Overlaps(a, b)) return false;
  int lo = FindNearest(a);
  int hi = FindNearest(b);
  if (hi < lo) std::swap(lo, hi);
  const std::size_t d = m_dimension;
  if (m_points.Data()[lo * d] < a && lo != m_pointCount - 1) ++lo;
  if (m_points.Data()[hi * d] > b && hi != 0) --hi;
  first = lo;
  last = hi;
  return true;
}

void Dataset::CopyExtremaFrom(const Dataset& other) {
  std::memcpy(m_extrema, other.m_extrema, sizeof m_extrema);
  m_sortedX = other.IsSortedByX() && other.m_pointCount == m_pointCount;
  m_summaryY.Clear();
  if (m_sortedX && m_dimension == other.m_dimension) {
    try {
      m_summaryY = other.m_summaryY;
    } catch (const std::bad_alloc&) {
      m_summaryY.Clear();
    }
  }
}

void Dataset::SetRows(const float* source, int first, int last) {
  if (first < 0 || last >= m_pointCount || last < first) return;
  const std::size_t d = m_dimension;
  std::memcpy(m_points.Data() + first * d, source, (last - first + 1) * d * sizeof(float));
}

void Dataset::SetColumns(const float* x, const float* other, int n) {
  SetColumnsAt(x, other, 0, n - 1);
}

void Dataset::SetColumnsAt(const float* x, const float* other, int first, int last) {
  if (first < 0 || last >= m_pointCount || last < first) return;
  const std::size_t d = m_dimension;
  float* p = m_points.Data() + first * d;
  for (int i = first; i <= last; ++i, p += d) {
    p[0] = *x++;
    for (std::size_t k = 1; k < d; ++k) p[k] = *other++;
  }
}

namespace {
template <class Kind>
std::unique_ptr<Dataset> CloneAs(const Dataset& from) {
  std::unique_ptr<Dataset> copy =
      NewDataset<Kind>(from.GetPointCount(), from.GetName(), from.GetHeader());
  if (!copy) return nullptr;
  std::memcpy(copy->GetPoints(), from.GetPoints(),
              std::size_t(from.GetPointCount()) * from.GetDimension() * sizeof(float));
  copy->CopyExtremaFrom(from);
  copy->SetNameIsMarkup(from.NameIsMarkup());
  copy->SetFile(from.GetFile());
  copy->SetUnsaved(from.IsUnsaved());
  copy->SetErrors(from.Errors());
  copy->SetRemote(from.RemoteHandle());
  copy->SetXTime(from.XTime());
  return copy;
}
}  // namespace

template <class Kind>
std::unique_ptr<Dataset> SpillAs(const Dataset& from) {
  std::unique_ptr<Dataset> copy = NewDataset<Kind>(0, from.GetName(), from.GetHeader());
  if (!copy) return nullptr;
  const std::size_t bytes = std::size_t(from.m_pointCount) * from.m_dimension * sizeof(float);
  if (!copy->m_spill.Write(from.m_points.Data(), bytes)) return nullptr;
  copy->m_points = PointBuffer();
  copy->m_pointCount = from.m_pointCount;
  copy->CopyExtremaFrom(from);
  copy->SetNameIsMarkup(from.NameIsMarkup());
  copy->SetFile(from.GetFile());
  copy->SetUnsaved(from.IsUnsaved());
  copy->SetErrors(from.Errors());
  copy->SetXTime(from.XTime());
  return copy;
}

std::unique_ptr<Dataset> RealDataset::Clone() const { return CloneAs<RealDataset>(*this); }
std::unique_ptr<Dataset> ComplexDataset::Clone() const { return CloneAs<ComplexDataset>(*this); }
std::unique_ptr<Dataset> RealDataset::SpilledClone() const { return SpillAs<RealDataset>(*this); }
std::unique_ptr<Dataset> ComplexDataset::SpilledClone() const { return SpillAs<ComplexDataset>(*this); }

bool Dataset::SamePoints(const Dataset& other) const {
  if (m_pointCount != other.m_pointCount || m_dimension != other.m_dimension) return false;
  const std::size_t bytes = std::size_t(m_pointCount) * m_dimension * sizeof(float);
  if (IsSpilled() && other.IsSpilled()) return false;
  if (IsSpilled()) return m_spill.Equals(other.m_points.Data(), bytes);
  if (other.IsSpilled()) return other.m_spill.Equals(m_points.Data(), bytes);
  return bytes == 0 || std::memcmp(m_points.Data(), other.m_points.Data(), bytes) == 0;
}

bool Dataset::ExchangeWithSpill(Dataset& spilled) {
  const std::size_t mine = std::size_t(m_pointCount) * m_dimension * sizeof(float);
  const std::size_t theirs = spilled.m_spill.Size();
  // The points in memory are written whole before any is overwritten, so that a failure on
  // the way can put them back.
  SpillFile file;
  if (!file.Write(m_points.Data(), mine)) return false;
  // Points of the same size come back into the same block; others into a new one.
  PointBuffer other;
  if (theirs != mine) {
    other = PointBuffer(theirs / sizeof(float));
    if (!other) return false;
  }
  float* to = theirs != mine ? other.Data() : m_points.Data();
  if (!spilled.m_spill.Read(to)) {
    if (theirs == mine) file.Read(m_points.Data());
    return false;
  }
  if (theirs != mine) m_points = std::move(other);
  spilled.m_spill = std::move(file);
  return true;
}

bool Dataset::SwapContents(Dataset& other) {
  if (m_dimension != other.m_dimension || (IsSpilled() && other.IsSpilled())) return false;
  if (IsSpilled()) {
    if (!other.ExchangeWithSpill(*this)) return false;
  } else if (other.IsSpilled()) {
    if (!ExchangeWithSpill(other)) return false;
  } else {
    m_points.swap(other.m_points);
  }
  std::swap(m_errors, other.m_errors);
  std::swap(m_extrema, other.m_extrema);
  std::swap(m_sortedX, other.m_sortedX);
  std::swap(m_summaryY, other.m_summaryY);
  std::swap(m_lacksMemory, other.m_lacksMemory);
  std::swap(m_pointCount, other.m_pointCount);
  std::swap(m_name, other.m_name);
  std::swap(m_nameIsMarkup, other.m_nameIsMarkup);
  std::swap(m_header, other.m_header);
  std::swap(m_file, other.m_file);
  std::swap(m_unsaved, other.m_unsaved);
  std::swap(m_remote, other.m_remote);
  std::swap(m_xTime, other.m_xTime);
  return true;
}

std::size_t Dataset::Bytes() const {
  return (IsSpilled() ? 0 : static_cast<std::size_t>(m_pointCount) * m_dimension * sizeof(float)) +
         m_summaryY.Bytes() + m_errors.Bytes() + m_name.size() + m_header.size() + sizeof(*this);
}

}  // namespace torven

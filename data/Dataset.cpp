// A dataset: a named run of points held in one contiguous block of 32-bit floats.
#include "data/Dataset.h"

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

CDataset::CDataset(int nPoints, int nDim, std::string_view name, std::string_view header)
    : m_nPoints(nPoints > 0 ? nPoints : 0), m_nDim(nDim) {
  // What the machine can actually give (an address-space limit included) decides, not the
  // size of its memory: a refusal leaves an empty dataset that says so.
  m_pPoints = static_cast<float*>(
      AllocateZeroed(static_cast<std::size_t>(m_nPoints) * m_nDim * sizeof(float)));
  if (!m_pPoints) {
    m_nPoints = 0;
    m_bLacksMemory = true;
  }
  SetName(name);
  SetHeader(header);
}

CDataset::~CDataset() {
  ReleaseZeroed(m_pPoints, static_cast<std::size_t>(m_nPoints) * m_nDim * sizeof(float));
}

void CDataset::SetName(std::string_view name) { m_strName = CutText(name, DATASET_NAME_MAX); }

void CDataset::SetHeader(std::string_view header) {
  m_strHeader = CutText(header, DATASET_HEADER_MAX);
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

int CDataset::ComputeExtrema() {
  m_bSortedX = false;
  m_summaryY.Clear();
  if (m_nPoints == 0) return 0;
  const int d = m_nDim;
  if (d == 2) {
    ExtremaFold fold(m_pPoints, m_nPoints);
    fold.Fold(0, m_nPoints);
    TakeExtrema(fold);
    return m_nPoints;
  }
  // Missing values (NaN) and infinities are no extremes: the view spans the finite values.
  for (int k = 0; k < d; ++k) {
    m_extrema[2 * k] = kInf;
    m_extrema[2 * k + 1] = -kInf;
  }
  const float* p = m_pPoints;
  bool sorted = std::isfinite(p[0]);
  for (int i = 1; i < m_nPoints && sorted; ++i)
    sorted = std::isfinite(p[i * d]) && p[i * d] >= p[(i - 1) * d];
  FoldFinite(p, 0, m_nPoints - 1, d, m_extrema);
  if (sorted) m_summaryY.Build(m_pPoints, m_nPoints, d, 1);
  NoExtremaAsZero();
  m_bSortedX = sorted;
  return m_nPoints;
}

bool CDataset::TakeExtrema(ExtremaFold& fold) {
  if (m_nDim != 2 || !fold.Complete() || fold.Points() != m_pPoints || fold.Count() != m_nPoints)
    return false;
  m_summaryY.Clear();
  std::copy(fold.Extrema(), fold.Extrema() + 4, m_extrema);
  const bool sorted = fold.Sorted();
  std::vector<float> level0 = fold.TakeLevel0();
  if (sorted && (level0.empty() || !m_summaryY.Adopt(std::move(level0), m_nPoints, 2, 1)))
    m_summaryY.Build(m_pPoints, m_nPoints, 2, 1);
  NoExtremaAsZero();
  m_bSortedX = sorted;
  return true;
}

void CDataset::GiveBack() {
  if (m_nLoans == 0 || --m_nLoans > 0) return;
  float kept[sizeof m_extrema / sizeof *m_extrema];
  std::copy(std::begin(m_extrema), std::end(m_extrema), kept);
  ComputeExtrema();
  std::copy(std::begin(kept), std::end(kept), m_extrema);
}

void CDataset::NoExtremaAsZero() {
  // A column without a finite value has the extremes 0 and 0.
  for (int k = 0; k < m_nDim; ++k)
    if (m_extrema[2 * k] > m_extrema[2 * k + 1]) m_extrema[2 * k] = m_extrema[2 * k + 1] = 0;
}

int CDataset::FindNearest(float x) const {
  if (!IsSortedByX() || !std::isfinite(x)) return FindNearestByScan(x);
  // x never decreases: the distances fall to the nearest point and rise after it (rounding
  // keeps that order, though it may make neighbours equal). The scan returns the earliest
  // point of least distance; find the same one.
  const std::size_t d = m_nDim;
  auto xAt = [&](int i) { return m_pPoints[i * d]; };
  int lo = 0, hi = m_nPoints;  // the first point whose x is not below the value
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
  if (j < m_nPoints && NearestDistance(xAt(j), x) < left) return j;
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

int CDataset::FindNearestByScan(float x) const {
  if (m_nPoints == 0) return -1;
  const int d = m_nDim;
  // A point without x (NaN) is never the nearest, unless no point has one.
  int best = 0;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (int i = 0; i < m_nPoints; ++i) {
    float distance = NearestDistance(m_pPoints[i * std::size_t(d)], x);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

bool CDataset::Overlaps(float a, float b) const {
  if (b < a) std::swap(a, b);
  if (m_extrema[0] > b) return false;
  return !(m_extrema[1] < a);
}

bool CDataset::GetRange(float a, float b, int& first, int& last) const {
  if (m_nPoints == 0 || !Overlaps(a, b)) return false;
  int lo = FindNearest(a);
  int hi = FindNearest(b);
  if (hi < lo) std::swap(lo, hi);
  const std::size_t d = m_nDim;
  if (m_pPoints[lo * d] < a && lo != m_nPoints - 1) ++lo;
  if (m_pPoints[hi * d] > b && hi != 0) --hi;
  first = lo;
  last = hi;
  return true;
}

void CDataset::CopyExtremaFrom(const CDataset& other) {
  std::memcpy(m_extrema, other.m_extrema, sizeof m_extrema);
  m_bSortedX = other.IsSortedByX() && other.m_nPoints == m_nPoints;
  m_summaryY.Clear();
  if (m_bSortedX && m_nDim == other.m_nDim) {
    try {
      m_summaryY = other.m_summaryY;
    } catch (const std::bad_alloc&) {
      m_summaryY.Clear();
    }
  }
}

void CDataset::SetRows(const float* source, int first, int last) {
  if (first < 0 || last >= m_nPoints || last < first) return;
  const std::size_t d = m_nDim;
  std::memcpy(m_pPoints + first * d, source, (last - first + 1) * d * sizeof(float));
}

void CDataset::SetColumns(const float* x, const float* other, int n) {
  SetColumnsAt(x, other, 0, n - 1);
}

void CDataset::SetColumnsAt(const float* x, const float* other, int first, int last) {
  if (first < 0 || last >= m_nPoints || last < first) return;
  const std::size_t d = m_nDim;
  float* p = m_pPoints + first * d;
  for (int i = first; i <= last; ++i, p += d) {
    p[0] = *x++;
    for (std::size_t k = 1; k < d; ++k) p[k] = *other++;
  }
}

namespace {
template <class Kind>
std::unique_ptr<CDataset> CloneAs(const CDataset& from) {
  std::unique_ptr<CDataset> copy =
      NewDataset<Kind>(from.GetPointCount(), from.GetName(), from.GetHeader());
  if (!copy) return nullptr;
  std::memcpy(copy->GetPoints(), from.GetPoints(),
              std::size_t(from.GetPointCount()) * from.GetDimension() * sizeof(float));
  copy->CopyExtremaFrom(from);
  copy->SetFile(from.GetFile());
  copy->SetUnsaved(from.IsUnsaved());
  return copy;
}
}  // namespace

template <class Kind>
std::unique_ptr<CDataset> SpillAs(const CDataset& from) {
  std::unique_ptr<CDataset> copy = NewDataset<Kind>(0, from.GetName(), from.GetHeader());
  if (!copy) return nullptr;
  const std::size_t bytes = std::size_t(from.m_nPoints) * from.m_nDim * sizeof(float);
  if (!copy->m_spill.Write(from.m_pPoints, bytes)) return nullptr;
  ReleaseZeroed(copy->m_pPoints, 0);
  copy->m_pPoints = nullptr;
  copy->m_nPoints = from.m_nPoints;
  copy->CopyExtremaFrom(from);
  copy->SetFile(from.GetFile());
  copy->SetUnsaved(from.IsUnsaved());
  return copy;
}

std::unique_ptr<CDataset> C2D_Real::Clone() const { return CloneAs<C2D_Real>(*this); }
std::unique_ptr<CDataset> C2D_Complex::Clone() const { return CloneAs<C2D_Complex>(*this); }
std::unique_ptr<CDataset> C2D_Real::SpilledClone() const { return SpillAs<C2D_Real>(*this); }
std::unique_ptr<CDataset> C2D_Complex::SpilledClone() const { return SpillAs<C2D_Complex>(*this); }

bool CDataset::SamePoints(const CDataset& other) const {
  if (m_nPoints != other.m_nPoints || m_nDim != other.m_nDim) return false;
  const std::size_t bytes = std::size_t(m_nPoints) * m_nDim * sizeof(float);
  if (IsSpilled() && other.IsSpilled()) return false;
  if (IsSpilled()) return m_spill.Equals(other.m_pPoints, bytes);
  if (other.IsSpilled()) return other.m_spill.Equals(m_pPoints, bytes);
  return bytes == 0 || std::memcmp(m_pPoints, other.m_pPoints, bytes) == 0;
}

bool CDataset::ExchangeWithSpill(CDataset& spilled) {
  const std::size_t mine = std::size_t(m_nPoints) * m_nDim * sizeof(float);
  const std::size_t theirs = spilled.m_spill.Size();
  // The points in memory are written whole before any is overwritten, so that a failure on
  // the way can put them back.
  SpillFile file;
  if (!file.Write(m_pPoints, mine)) return false;
  float* to = m_pPoints;
  if (theirs != mine) {
    to = static_cast<float*>(AllocateZeroed(theirs));
    if (!to && theirs > 0) return false;
  }
  if (!spilled.m_spill.Read(to)) {
    if (to != m_pPoints)
      ReleaseZeroed(to, theirs);
    else
      file.Read(m_pPoints);
    return false;
  }
  if (to != m_pPoints) {
    ReleaseZeroed(m_pPoints, mine);
    m_pPoints = to;
  }
  spilled.m_spill = std::move(file);
  return true;
}

bool CDataset::SwapContents(CDataset& other) {
  if (m_nDim != other.m_nDim || (IsSpilled() && other.IsSpilled())) return false;
  if (IsSpilled()) {
    if (!other.ExchangeWithSpill(*this)) return false;
  } else if (other.IsSpilled()) {
    if (!ExchangeWithSpill(other)) return false;
  } else {
    std::swap(m_pPoints, other.m_pPoints);
  }
  std::swap(m_extrema, other.m_extrema);
  std::swap(m_bSortedX, other.m_bSortedX);
  std::swap(m_summaryY, other.m_summaryY);
  std::swap(m_bLacksMemory, other.m_bLacksMemory);
  std::swap(m_nPoints, other.m_nPoints);
  std::swap(m_strName, other.m_strName);
  std::swap(m_strHeader, other.m_strHeader);
  std::swap(m_strFile, other.m_strFile);
  std::swap(m_bUnsaved, other.m_bUnsaved);
  return true;
}

std::size_t CDataset::Bytes() const {
  return (IsSpilled() ? 0 : static_cast<std::size_t>(m_nPoints) * m_nDim * sizeof(float)) +
         m_summaryY.Bytes() + m_strName.size() + m_strHeader.size() + sizeof(*this);
}

}  // namespace torven

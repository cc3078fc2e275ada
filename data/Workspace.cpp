// The workspace: owner of every dataset, in order of arrival, and of the save options.
#include "data/Workspace.h"

#include <algorithm>
#include <new>

namespace torven {

// Keeps the datasets in one vector of owning pointers, whose order is the one that indexes and
// name searches follow. Pointers handed to callers survive growth and reordering, since only the
// owners move, and dangle once Clear or the workspace's end destroys the dataset.
Workspace::~Workspace() = default;

Dataset* Workspace::Add(std::unique_ptr<Dataset> dataset) {
  if (!dataset) return nullptr;
  try {
    m_datasets.push_back(std::move(dataset));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return m_datasets.back().get();
}

Dataset* Workspace::Insert(std::size_t index, std::unique_ptr<Dataset> dataset) {
  Dataset* added = Add(std::move(dataset));
  if (!added || index >= m_datasets.size() - 1) return added;
  // The new dataset stands last; the rotation brings it to index and moves the others one place
  // on: D put at 1 in A B C gives A D B C.
  std::rotate(m_datasets.begin() + static_cast<std::ptrdiff_t>(index), m_datasets.end() - 1,
              m_datasets.end());
  return added;
}

int Workspace::IndexOf(const Dataset* dataset) const {
  for (std::size_t i = 0; i < m_datasets.size(); ++i)
    if (m_datasets[i].get() == dataset) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<Dataset> Workspace::Remove(const Dataset* dataset) {
  auto it = std::find_if(m_datasets.begin(), m_datasets.end(),
                         [dataset](const auto& d) { return d.get() == dataset; });
  if (dataset == nullptr || it == m_datasets.end()) return nullptr;
  // Ownership leaves the slot before the erase, which would otherwise destroy the dataset.
  std::unique_ptr<Dataset> owned = std::move(*it);
  m_datasets.erase(it);
  return owned;
}

Dataset* Workspace::FindByName(std::string_view name) const {
  for (const auto& d : m_datasets)
    if (d->GetName() == name) return d.get();
  return nullptr;
}

int Workspace::GetNames(std::vector<std::string>& names) const {
  names.clear();
  for (const auto& d : m_datasets) names.push_back(d->GetName());
  return GetCount();
}

void Workspace::Clear() { m_datasets.clear(); }

}  // namespace torven

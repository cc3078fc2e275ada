// The workspace: owner of every dataset, in order of arrival, and of the save options.
#include "data/Workspace.h"

#include <algorithm>
#include <new>

#include "data/OutOfMemory.h"

CWorkspace::~CWorkspace() { Clear(); }

CDataset* CWorkspace::Add(std::unique_ptr<CDataset> dataset) {
  if (!dataset) return nullptr;
  try {
    m_datasets.push_back(dataset.get());
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
  return dataset.release();
}

std::unique_ptr<CDataset> CWorkspace::Remove(const CDataset* dataset) {
  auto it = std::find(m_datasets.begin(), m_datasets.end(), dataset);
  if (dataset == nullptr || it == m_datasets.end()) return nullptr;
  std::unique_ptr<CDataset> owned(*it);
  m_datasets.erase(it);
  return owned;
}

CDataset* CWorkspace::FindByName(std::string_view name) const {
  for (CDataset* d : m_datasets)
    if (d->GetName() == name) return d;
  return nullptr;
}

int CWorkspace::GetNames(std::vector<std::string>& names) const {
  names.clear();
  for (const CDataset* d : m_datasets) names.push_back(d->GetName());
  return GetCount();
}

void CWorkspace::Clear() {
  for (CDataset* d : m_datasets) delete d;
  m_datasets.clear();
}

// The workspace: owner of every dataset, in order of arrival, and of the save options.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/Dataset.h"
#include "data/SaveOptions.h"

namespace torven {

class Workspace {
 public:
  Workspace() = default;
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Appends the dataset and takes ownership; returns it for the caller's further use, or null
  // (the dataset gone, the list as it was) when the list cannot grow.
  Dataset* Add(std::unique_ptr<Dataset> dataset);
  // Puts the dataset at index (at the end when beyond it); as Add otherwise.
  Dataset* Insert(std::size_t index, std::unique_ptr<Dataset> dataset);
  // Its place in the list, or -1.
  int IndexOf(const Dataset* dataset) const;
  // Takes the dataset out of the list and hands it back; empty when it was not in the list.
  std::unique_ptr<Dataset> Remove(const Dataset* dataset);
  // The first dataset in list order whose name equals name byte for byte, or null.
  Dataset* FindByName(std::string_view name) const;
  // Replaces names with every dataset's name in list order; returns the count.
  int GetNames(std::vector<std::string>& names) const;
  int GetCount() const { return static_cast<int>(m_datasets.size()); }
  Dataset* GetAt(int i) const { return m_datasets.at(i).get(); }
  void Clear();

  SaveOptions& GetSaveOptions() { return m_saveOptions; }
  const SaveOptions& GetSaveOptions() const { return m_saveOptions; }

 private:
  std::vector<std::unique_ptr<Dataset>> m_datasets;
  SaveOptions m_saveOptions;
};

}  // namespace torven

// Importing a file in tests: the rows read, and the first dataset made.
#pragma once

#include <string>

#include "io/DataImport.h"

namespace torven {

// The rows an import read (0 when it failed), with made set to the first dataset added (null
// when none).
inline int ImportInto(Workspace& workspace, std::string& name, const ColumnChooser& chooser,
                      Dataset*& made, const ImportControl& control = {}) {
  const ImportResult r = ImportDataFile(workspace, name, chooser, control);
  made = r.made.empty() ? nullptr : r.made.front();
  return r.Ok() ? r.rows : 0;
}

}  // namespace torven

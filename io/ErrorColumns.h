// Error columns in a column answer: "1 2 3e" (y's error), "1 2 3x 4e" (x's and y's), "1 2 3l
// 4h" (y's below and above), and moving the columns read into the y dataset's error bars.
#pragma once

#include <string>
#include <vector>

#include "io/DataImport.h"

namespace torven {

enum class ErrorRole : char { None = 0, Y = 'e', X = 'x', YLow = 'l', YHigh = 'h' };

struct ColumnAnswer {
  std::vector<int> columns;      // as ColumnsTyped reads them
  std::vector<ErrorRole> roles;  // one per column
  bool HasErrors() const;
};

// The columns of a typed answer with the letter after each error column.
ColumnAnswer ColumnsWithRoles(const std::string& text);
// Why the roles cannot be read ("" when they can): an error column belongs to the y column
// before it ("1 2 4e 3": y 2 with its σ from column 4, and y 3 plain); each y has each role
// once at most, below and above together, and not a σ beside them.
std::string ErrorRolesProblem(const ColumnAnswer& answer);
// In each block the import made, the error columns' datasets become the bars of the y
// dataset before them and leave the workspace and r.made (a lone y column without names is
// named as the file's, without its column).
void AttachErrorColumns(Workspace& workspace, ImportResult& r, const ColumnAnswer& answer);

}  // namespace torven

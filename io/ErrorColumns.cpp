// Error columns: their letters in a column answer, and their values moved into error bars.
#include "io/ErrorColumns.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "data/Workspace.h"

namespace torven {

bool ColumnAnswer::HasErrors() const {
  return std::any_of(roles.begin(), roles.end(), [](ErrorRole r) { return r != ErrorRole::None; });
}

ColumnAnswer ColumnsWithRoles(const std::string& text) {
  // Each number may carry one letter: the letters come off, the numbers are read as ever.
  std::string numbers;
  std::vector<ErrorRole> roles;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t,;", i);
    if (start == std::string::npos) break;
    std::size_t end = text.find_first_of(" \t,;", start);
    if (end == std::string::npos) end = text.size();
    std::string token = text.substr(start, end - start);
    ErrorRole role = ErrorRole::None;
    if (token.size() >= 2 && std::isdigit(static_cast<unsigned char>(token[token.size() - 2]))) {
      switch (std::tolower(static_cast<unsigned char>(token.back()))) {
        case 'e': role = ErrorRole::Y; break;
        case 'x': role = ErrorRole::X; break;
        case 'l': role = ErrorRole::YLow; break;
        case 'h': role = ErrorRole::YHigh; break;
        default: break;
      }
      if (role != ErrorRole::None) token.pop_back();
    }
    numbers += token + " ";
    roles.push_back(role);
    i = end;
  }
  ColumnAnswer answer{ColumnsTyped(numbers), {}};
  if (answer.columns.size() == roles.size()) answer.roles = std::move(roles);
  else answer.roles.assign(answer.columns.size(), ErrorRole::None);
  return answer;
}

std::string ErrorRolesProblem(const ColumnAnswer& answer) {
  if (!answer.HasErrors()) return "";
  const std::string usage =
      "Error columns follow the y column they belong to: x y dy (1 2 3e), x y dx dy (1 2 3x 4e), x y "
      "dylow dyhigh (1 2 3l 4h), or several y columns each with its own (1 2 4e 3)";
  const auto& roles = answer.roles;
  if (roles.size() < 3 || roles[0] != ErrorRole::None || roles[1] != ErrorRole::None) return usage;
  // Each y column with the error columns after it, up to the next y column.
  for (std::size_t first = 1; first < roles.size();) {
    std::size_t end = first + 1;
    while (end < roles.size() && roles[end] != ErrorRole::None) ++end;
    const auto count = [&](ErrorRole r) { return std::count(roles.begin() + first, roles.begin() + end, r); };
    if (count(ErrorRole::Y) > 1 || count(ErrorRole::X) > 1 || count(ErrorRole::YLow) > 1 ||
        count(ErrorRole::YHigh) != count(ErrorRole::YLow) || (count(ErrorRole::Y) == 1 && count(ErrorRole::YLow) == 1))
      return usage;
    first = end;
  }
  return "";
}

void AttachErrorColumns(Workspace& workspace, ImportResult& r, const ColumnAnswer& answer) {
  if (!answer.HasErrors() || !ErrorRolesProblem(answer).empty() || r.made.empty()) return;
  // Past x, each block made one dataset per column in the answer's order.
  const std::vector<ErrorRole> roles(answer.roles.begin() + 1, answer.roles.end());
  const std::size_t group = roles.size();
  if (r.made.size() % group != 0) return;
  const bool oneY = std::count(roles.begin(), roles.end(), ErrorRole::None) == 1;
  std::vector<Dataset*> kept;
  for (std::size_t first = 0; first < r.made.size(); first += group) {
    // Each y column takes the error columns after it.
    for (std::size_t i = 0; i < group;) {
      Dataset* y = r.made[first + i];
      ErrorBars bars;
      std::size_t j = i + 1;
      for (; j < group && roles[j] != ErrorRole::None; ++j) {
        const Dataset& column = *r.made[first + j];
        std::vector<float> values(static_cast<std::size_t>(column.GetPointCount()));
        // A σ is a size: a negative one is taken as its size, and the status says so.
        for (int k = 0; k < column.GetPointCount(); ++k) {
          const float value = column.GetPoints()[column.GetDimension() * k + 1];
          r.negativeErrors += value < 0;
          values[k] = std::fabs(value);
        }
        switch (roles[j]) {
          case ErrorRole::Y: bars.yLow = bars.yHigh = values; break;
          case ErrorRole::X: bars.xLow = bars.xHigh = values; break;
          case ErrorRole::YLow: bars.yLow = values; break;
          case ErrorRole::YHigh: bars.yHigh = values; break;
          case ErrorRole::None: break;
        }
        workspace.Remove(r.made[first + j]);
      }
      if (!bars.Empty()) y->SetErrors(std::move(bars));
      // A lone y column without names is named as the file (and block) it came from: "column 2"
      // was only to tell it from the error columns'. Named columns, and several y, keep theirs.
      const std::string& name = y->GetName();
      if (const std::size_t colon = name.rfind(": ");
          oneY && colon != std::string::npos && name.compare(colon + 2, 7, "column ") == 0)
        y->SetName(name.substr(0, colon));
      kept.push_back(y);
      i = j;
    }
  }
  r.made = std::move(kept);
}

}  // namespace torven

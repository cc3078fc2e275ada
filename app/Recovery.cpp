// Recovery sessions: written while work is unsaved, offered back after a crash.
#include "app/Recovery.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/Dialog.h"
#include "app/Session.h"
#include "data/Workspace.h"
#include "io/SaveJournal.h"

namespace torven {

namespace {

constexpr const char* kPrefix = "recovery-";
constexpr const char* kSuffix = ".tvs";

// Whether the process of that id still runs Torven (this one does; an id taken again by
// another program does not count).
bool TorvenRuns(int pid) {
  if (pid == getpid()) return true;
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!std::getline(comm, name)) return true;  // cannot tell: left alone
  return name.rfind("torven", 0) == 0;
}

}  // namespace

std::string RecoveryPath(int pid) {
  const std::string state = StateFolder();
  return state.empty() ? "" : state + "/" + kPrefix + std::to_string(pid) + kSuffix;
}

std::vector<std::string> LeftRecoveries() {
  const std::string state = StateFolder();
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> left;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(state, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0 || !name.ends_with(kSuffix)) continue;
    const std::string digits = name.substr(std::string(kPrefix).size(),
                                           name.size() - std::string(kPrefix).size() - std::string(kSuffix).size());
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit) || digits.size() > 9) continue;
    if (TorvenRuns(std::stoi(digits))) continue;
    left.emplace_back(entry.last_write_time(error), entry.path().string());
  }
  std::sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> paths;
  for (const auto& [time, path] : left) paths.push_back(path);
  return paths;
}

WriteResult WriteRecovery(CommandContext& context, const std::string& path) {
  if (path.empty()) return WriteFailure("No folder for recovery sessions (neither XDG_STATE_HOME nor HOME is set)");
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::filesystem::permissions(std::filesystem::path(path).parent_path(), std::filesystem::perms::owner_all,
                               error);
  return WriteWindowSession(context, path);
}

bool OfferRecovery(CommandContext& context) {
  const std::vector<std::string> left = LeftRecoveries();
  if (left.empty()) return false;
  const std::string& path = left.front();
  struct stat st {};
  char when[64] = "";
  if (::stat(path.c_str(), &st) == 0) {
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  }
  VerifyDialog question(std::string("Torven did not end normally. Restore the work it kept at ") + when + "?",
                        DialogKind::Recover);
  const int answer = context.Services().RunDialog(question);
  if (answer != kDialogOk && answer != kVerifyNo) return true;  // asked again next time
  if (answer == kDialogOk) {
    OpenSessionFile(context, path);
    // Restored work is saved nowhere yet.
    for (int i = 0; i < context.Data().GetCount(); ++i) context.Data().GetAt(i)->SetUnsaved(true);
    context.SessionPath().clear();
    context.Services().SetPaneText(0, "Restored the work kept at " + std::string(when) + ".");
  }
  std::remove(path.c_str());
  return true;
}

}  // namespace torven

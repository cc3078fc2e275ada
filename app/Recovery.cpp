// Recovery sessions: written while work is unsaved, offered back after a crash.
#include "app/Recovery.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>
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

// When the process of that id started, in clock ticks after boot (the 22nd field of its stat
// line, counted after the name, which may hold blanks and parentheses); 0 when it runs no more.
unsigned long long StartTicks(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
  return 0;
}

// Whether the process of that id still runs Torven (an id taken again by another program does
// not count). For sessions named by the id alone, as older versions named them.
bool TorvenRuns(int pid) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!std::getline(comm, name)) return true;  // cannot tell: left alone
  return name.rfind("torven", 0) == 0;
}

// A number of at most digits decimal digits, the whole of text.
std::optional<unsigned long long> Number(std::string_view text, std::size_t digits) {
  unsigned long long value = 0;
  if (text.empty() || text.size() > digits) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whether the recovery session of that file name was left by a process that is gone.
bool LeftBehind(const std::string& name, const std::string& own) {
  if (name == own || name.rfind(kPrefix, 0) != 0 || !name.ends_with(kSuffix)) return false;
  const std::string_view middle =
      std::string_view(name).substr(std::string_view(kPrefix).size(),
                                    name.size() - std::string_view(kPrefix).size() - std::string_view(kSuffix).size());
  const std::size_t dash = middle.find('-');
  const std::optional<unsigned long long> pid = Number(middle.substr(0, dash), 9);
  if (!pid) return false;
  if (dash == std::string_view::npos) {
    // recovery-PID.tvs: this process never writes one, so its own id means a crashed older one.
    return static_cast<int>(*pid) == getpid() || !TorvenRuns(static_cast<int>(*pid));
  }
  const std::string_view rest = middle.substr(dash + 1);
  const std::optional<unsigned long long> start = Number(rest.substr(0, rest.find('-')), 20);
  if (!start || rest.find('-') == std::string_view::npos) return false;
  return StartTicks(static_cast<int>(*pid)) != *start;
}

}  // namespace

std::string RecoveryPath(int pid, unsigned long long startTicks, const std::string& token) {
  const std::string state = StateFolder();
  return state.empty() ? ""
                       : state + "/" + kPrefix + std::to_string(pid) + "-" + std::to_string(startTicks) + "-" +
                             token + kSuffix;
}

std::string OwnRecoveryPath() {
  // The process's start and token are made once; the folder is asked each time.
  static const unsigned long long start = StartTicks(getpid());
  static const std::string token = [] {
    std::random_device random;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return std::string(text);
  }();
  return RecoveryPath(getpid(), start, token);
}

std::vector<std::string> LeftRecoveries() {
  const std::string state = StateFolder();
  const std::string own = std::filesystem::path(OwnRecoveryPath()).filename().string();
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> left;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(state, error)) {
    if (!LeftBehind(entry.path().filename().string(), own)) continue;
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
  for (const std::string& path : left) {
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
    if (answer != kDialogOk && answer != kVerifyNo) break;  // all asked again next time
    if (answer == kVerifyNo) {
      std::remove(path.c_str());
      continue;
    }
    // A session that cannot be read stays where it is: the message said why.
    if (!OpenSessionFile(context, path)) break;
    // Restored work is saved nowhere yet.
    for (int i = 0; i < context.Data().GetCount(); ++i) context.Data().GetAt(i)->SetUnsaved(true);
    context.SessionPath().clear();
    context.Services().SetPaneText(0, "Restored the work kept at " + std::string(when) + ".");
    std::remove(path.c_str());
    break;
  }
  return !left.empty();
}

}  // namespace torven

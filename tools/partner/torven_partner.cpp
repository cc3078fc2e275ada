// torven-partner: drives a running torven from the shell through the exchange.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TorvenPartner.h"
#include "data/SaveOptions.h"
#include "data/Workspace.h"
#include "io/DataExport.h"
#include "io/DataImport.h"
#include "io/ExchangeSocket.h"

using namespace torven;

namespace {

// Goes to stdout when asked for with --help and to stderr after a misuse, so piped output never
// mixes with a complaint.
void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: torven-partner (--pid PID | --socket PATH) [--block-size BYTES]\n"
               "                      [--timeout SECONDS] COMMAND...\n"
               "Commands, run in order:\n"
               "  send FILE                 plot a data file's dataset in the window (\"Import\")\n"
               "  get                       print the window's active dataset as a data file\n"
               "  extrema XMIN YMIN XMAX YMAX\n"
               "  grid NX NY\n"
               "  color R G B\n"
               "  aspect RATIO\n"
               "  open FILE                 the window opens FILE (made absolute here)\n"
               "  expr TEXT                 Math > Expression on the active dataset\n"
               "  redraw\n"
               "The block is 64 MiB of shared memory unless --block-size says otherwise; it\n"
               "takes memory only where it is written.\n");
}

// The whole text must be a number: strtod stops at the first character it can't use, so "1.5x"
// fails on the "x". Empty text needs its own test, because there the stop is already the
// terminator.
bool Number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0';
}

// A whole decimal number within lo … hi, the whole text.
bool Integer(const std::string& text, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an ERANGE left by an earlier call would
  // otherwise reject a good number.
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && end && *end == '\0' && errno == 0 && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string socket, error;
  std::size_t blockSize = std::size_t(64) << 20;
  int timeoutMs = 10000;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Tested before the value check below, since help is the one option that takes no value.
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    // The first word without a leading "--" starts the commands. i stays on it, and nothing after
    // it is read as an option.
    if (a.rfind("--", 0) != 0) break;
    if (i + 1 >= args.size()) {
      Usage(stderr);
      return 2;
    }
    const std::string& v = args[++i];
    long long n = 0;
    double seconds = 0;
    // Returns 2 so that a caller can print the complaint and leave main in one statement.
    auto bad = [&](const char* what) {
      std::fprintf(stderr, "torven-partner: %s takes %s, not '%s'\n", a.c_str(), what, v.c_str());
      return 2;
    };
    if (a == "--pid") {
      if (!Integer(v, 1, INT32_MAX, n)) return bad("a process id");
      // A failure isn't reported here: if the path is still empty after the loop, error is printed
      // there. A later --socket can still supply one.
      socket = ExchangeSocketPathFor(static_cast<int>(n), &error);
    } else if (a == "--socket") {
      socket = v;
    } else if (a == "--block-size") {
      if (!Integer(v, 256, INT64_MAX, n)) return bad("a size of at least 256 bytes");
      blockSize = static_cast<std::size_t>(n);
    } else if (a == "--timeout") {
      // Written as a negated range so that "nan", which strtod accepts, is refused too: every
      // comparison with it is false. The upper limit gives 86400000 ms, which fits an int.
      if (!Number(v, seconds) || !(seconds > 0 && seconds <= 86400)) return bad("seconds (up to a day)");
      timeoutMs = static_cast<int>(seconds * 1000);
    } else {
      std::fprintf(stderr, "torven-partner: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (socket.empty() || i >= args.size()) {
    if (!error.empty()) std::fprintf(stderr, "torven-partner: %s\n", error.c_str());
    Usage(stderr);
    return 2;
  }

  // Lives until main returns, so its destructor also removes the block and closes the connection
  // when a command fails.
  TorvenPartner partner;
  partner.timeoutMs = timeoutMs;
  if (!partner.Connect(socket, blockSize, &error)) {
    std::fprintf(stderr, "torven-partner: %s\n", error.c_str());
    return 1;
  }
  // Each command with its arguments; a wrong count or number stops before it is sent.
  while (i < args.size()) {
    // Commands are checked one at a time, just before they run: in "redraw grid 5" the redraw has
    // been carried out by the time grid fails.
    const std::string command = args[i++];
    // Takes the next n words and moves i past them, or returns nothing and leaves i alone when
    // fewer remain. It doesn't look for command names: in "grid 5 redraw" the word "redraw" is
    // taken as NY and then fails as a number.
    auto take = [&](std::size_t n) -> std::vector<std::string> {
      if (i + n > args.size()) return {};
      std::vector<std::string> v(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i + n));
      i += n;
      return v;
    };
    // n whole numbers within lo … hi.
    auto integers = [&](std::size_t n, long long lo, long long hi, std::vector<long long>& out) {
      std::vector<std::string> v = take(n);
      out.assign(n, 0);
      if (v.size() != n) return false;
      for (std::size_t k = 0; k < n; ++k)
        if (!Integer(v[k], lo, hi, out[k])) return false;
      return true;
    };
    std::vector<long long> w;
    auto numbers = [&](std::size_t n, std::vector<double>& out) {
      std::vector<std::string> v = take(n);
      out.assign(n, 0);
      if (v.size() != n) return false;
      for (std::size_t k = 0; k < n; ++k)
        if (!Number(v[k], out[k])) return false;
      return true;
    };
    std::vector<double> x;
    bool ok = false;
    if (command == "send") {
      std::vector<std::string> v = take(1);
      Workspace workspace;
      std::string name = v.empty() ? "" : v[0];
      ImportResult r;
      if (!v.empty())
        r = ImportDataFile(workspace, name, [](int) { return std::vector<int>{0, 1}; });
      // Only the first dataset of the file is sent. It is a bare pointer that nothing here frees,
      // so keep the Send inside workspace's scope.
      Dataset* made = r.made.empty() ? nullptr : r.made.front();
      if (!made)
        error = v.empty() ? "send needs a FILE"
                          : "Cannot read a dataset from " + name +
                                (r.message.empty() ? "" : " (" + r.message + ")");
      // Without a dataset Send isn't called, and the message set above stands.
      ok = made && partner.Send(*made, &error);
    } else if (command == "get") {
      // A null result leaves ok false, and the message from Get is printed below.
      if (auto d = partner.Get(&error)) {
        const std::string text = FormatDataFile(SaveOptions{}, *d);
        ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
      }
    } else if (command == "extrema") {
      // The comma expression sets the message and yields false, so a wrong count, as in "extrema 0
      // 0 10", sends nothing. The branches below use the same form.
      ok = numbers(4, x) ? partner.Extrema(x[0], x[1], x[2], x[3], &error)
                         : (error = "extrema takes XMIN YMIN XMAX YMAX", false);
    } else if (command == "grid") {
      ok = integers(2, 1, 32767, w)
               ? partner.Grid(static_cast<int>(w[0]), static_cast<int>(w[1]), &error)
               : (error = "grid takes NX NY, whole numbers from 1 to 32767", false);
    } else if (command == "color") {
      ok = integers(3, 0, 255, w) ? partner.Color(static_cast<int>(w[0]), static_cast<int>(w[1]),
                                                  static_cast<int>(w[2]), &error)
                                  : (error = "color takes R G B, whole numbers from 0 to 255", false);
    } else if (command == "aspect") {
      ok = numbers(1, x) ? partner.Aspect(x[0], &error) : (error = "aspect takes RATIO", false);
    } else if (command == "open") {
      std::vector<std::string> v = take(1);
      std::error_code ec;
      // The window is another process and may have a different working directory, so a relative
      // name is resolved against this one's. The 255-byte limit of Open then applies to the
      // longer, absolute path.
      ok = !v.empty() ? partner.Open(std::filesystem::absolute(v[0], ec).string(), &error)
                      : (error = "open takes FILE", false);
    } else if (command == "expr") {
      std::vector<std::string> v = take(1);
      // The expression is a single argument, so text with spaces has to be quoted in the shell.
      ok = !v.empty() ? partner.Expression(v[0], &error) : (error = "expr takes TEXT", false);
    } else if (command == "redraw") {
      ok = partner.Command(42, 0, &error);
    } else {
      error = "unknown command " + command;
    }
    // The first failure ends the run, and later commands aren't sent. Wrong command arguments also
    // give status 1; 2 is kept for the options and a missing command.
    if (!ok) {
      std::fprintf(stderr, "torven-partner: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

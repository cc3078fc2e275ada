// The ClickHouse HTTP client: URL parsing, queries POSTed with libcurl, RowBinary reading.
#include "io/ClickHouseClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace torven {

namespace {

// Letters are judged byte by byte, through unsigned char because isalnum is undefined for negative
// values. A leading digit passes, since names are put between backticks in every query.
bool IsName(const std::string& s) {
  return !s.empty() && s.size() <= 200 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Only the characters are checked, not the shape: "a..b" passes. What matters is that /, ?, # and
// @ are refused, as any of them would end or shift the host part of the address Post builds.
bool IsHost(const std::string& s) {
  return !s.empty() && s.size() <= 253 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
         });
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41+b" as "A b"; nothing for a broken escape.
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%41" gives 4 * 16 + 1 = 65, the letter A. The two digits are then skipped here and the %
      // by the loop's own step.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// libcurl is set up once for the process, before any thread uses it.
void GlobalInit() {
  // Each client's constructor comes through here; constructors running at once wait until the
  // first has finished the set-up.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where an answer's bytes go: to the taker while the server says 200, else (its message)
// into the body.
// A server's answer is bounded: the body collected whole at limit bytes, a refusal's message
// at kErrorTextMax; past them the transfer ends (a server may send gigabytes, or never end).
struct Receiver {
  // Lives on Post's stack and owns nothing: the pointers are borrowed for one transfer. A null
  // take means that the answer is collected in body.
  CURL* curl;
  std::string* body;
  const std::function<bool(std::string_view)>* take;
  std::size_t limit;
  bool overLimit = false;  // an answer of 200 longer than the limit
  bool errorCut = false;   // a refusal's message kept in part
};

// libcurl calls this for each piece of the answer, often many times. Returning fewer bytes than
// were handed over makes curl_easy_perform end with CURLE_WRITE_ERROR; Post learns from the two
// flags whether a limit or the taker was the cause.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* to) {
  auto& receiver = *static_cast<Receiver*>(to);
  const std::size_t bytes = size * count;
  long status = 0;
  curl_easy_getinfo(receiver.curl, CURLINFO_RESPONSE_CODE, &status);
  if (receiver.take && status == 200) {
    if (!(*receiver.take)(std::string_view(data, bytes))) return 0;  // ends the transfer
    return bytes;
  }
  // A refusal comes here even when there is a taker, so that an error text is never handed on as
  // data.
  const std::size_t limit = status == 200 ? receiver.limit : ClickHouseClient::kErrorTextMax;
  // The body never grows past the limit, so the subtraction below cannot wrap. With 4000 bytes of
  // a refusal held and 200 more coming, 96 are kept to fill the 4096, and the transfer ends.
  if (receiver.body->size() + bytes > limit) {
    receiver.body->append(data, limit - receiver.body->size());
    (status == 200 ? receiver.overLimit : receiver.errorCut) = true;
    return 0;
  }
  receiver.body->append(data, bytes);
  return bytes;
}

// A server's text for a message: control characters (a terminal's or a box's) as blanks.
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') c = ' ';
  return text;
}

// libcurl calls this during the transfer, also while no bytes arrive, so a query the server is
// still working on can be stopped too. Without a flag the transfer is never ended here.
int Progress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* flag = static_cast<const std::atomic<bool>*>(stop);
  return flag && flag->load() ? 1 : 0;  // non-zero ends the transfer
}

}  // namespace

std::string PercentEncoded(const std::string& text) {
  std::string out;
  // The bytes are taken unsigned: a negative char would be widened and printed as FFFFFFC3 instead
  // of C3. A blank becomes %20 and a plus %2B, so PercentDecoded, which reads + as a blank, gives
  // the same text back.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Works from left to right, host and port, then table, then parameters, and stops at the first
// fault; error is written only then. x and y may be missing and are then left empty.
std::optional<ClickHouseSource> ParseClickHouseUrl(const std::string& url, std::string& error) {
  constexpr std::string_view kScheme = "clickhouse://";
  if (url.rfind(kScheme, 0) != 0) {
    error = "not a clickhouse:// address";
    return std::nullopt;
  }
  std::string_view rest = std::string_view(url).substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) {
    error = "no DATABASE.TABLE after the host";
    return std::nullopt;
  }
  ClickHouseSource source;
  std::string hostPort(rest.substr(0, slash));
  rest = rest.substr(slash + 1);
  // A login in the address would be sent in the clear and kept in recipes and sessions: it is
  // refused, and the message never shows it.
  if (const std::size_t at = hostPort.rfind('@'); at != std::string::npos) {
    // Only what follows the last @ is shown, so that of "u:p@q@h" the message holds just h.
    error = "a user name or password does not belong in the address (…@" + hostPort.substr(at + 1) + ")";
    return std::nullopt;
  }
  // An IPv6 address holds colons: without brackets it has no port ("::1"); "[::1]:9000" has.
  const bool bareIpv6 = !hostPort.empty() && hostPort.front() != '[' && std::count(hostPort.begin(), hostPort.end(), ':') > 1;
  // In "[::1]" the last colon lies within the brackets; the ] found after it tells that no port
  // was given, and the default stays.
  const std::size_t colon = bareIpv6 ? std::string::npos : hostPort.rfind(':');
  if (colon != std::string::npos && hostPort.find(']', colon) == std::string::npos) {
    const std::string port = hostPort.substr(colon + 1);
    // The length and the digits are tested before std::stoi runs, which would otherwise throw on
    // "abc" or on a number too large for an int. Signs are refused as well.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit) ||
        std::stoi(port) < 1 || std::stoi(port) > 65535) {
      error = "the port \"" + port + "\" is no number from 1 to 65535";
      return std::nullopt;
    }
    source.port = std::stoi(port);
    hostPort.resize(colon);
  }
  if (!IsHost(hostPort)) {
    error = "the host \"" + hostPort + "\" is no host name or address";
    return std::nullopt;
  }
  source.host = hostPort;
  const std::size_t question = rest.find('?');
  const std::string path(rest.substr(0, question));
  const std::size_t dot = path.find('.');
  // The first dot divides: "logs.cpu" is table cpu in logs, "cpu" alone is in default. A second
  // dot stays in the table's name and is refused by IsName, as is the empty database of ".cpu".
  source.database = dot == std::string::npos ? "default" : path.substr(0, dot);
  source.table = dot == std::string::npos ? path : path.substr(dot + 1);
  if (!IsName(source.database) || !IsName(source.table)) {
    error = "\"" + path + "\" is no DATABASE.TABLE of letters, digits and _";
    return std::nullopt;
  }
  std::string_view query = question == std::string_view::npos ? "" : rest.substr(question + 1);
  // Takes one key=value pair a turn. A pair is split at its first =, so "where=a=1" keeps "a=1"
  // whole, but an & within a value must be written %26. Of a repeated key the last one counts.
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? "" : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string key(pair.substr(0, eq));
    const std::optional<std::string> value =
        PercentDecoded(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    if (!value) {
      error = "the value of " + key + " has a broken %-escape";
      return std::nullopt;
    }
    // Days cannot be asked for in the address: LearnXKind sets it from the column's type.
    if (key == "x") source.x = *value;
    else if (key == "y") source.y = *value;
    else if (key == "where") source.where = *value;
    else if (key == "time" && (*value == "1" || *value == "0")) source.time = *value == "1" ? XTime::Seconds : XTime::None;
    else if (key == "time") {
      error = "time is 1 (x holds seconds since 1970) or 0";
      return std::nullopt;
    } else {
      error = "unknown parameter \"" + key + "\" (x, y, where and time are known)";
      return std::nullopt;
    }
  }
  // where is not tested with the names: it is an SQL expression, which SourceRows puts into the
  // query as it stands.
  for (const std::string* column : {&source.x, &source.y})
    if (!column->empty() && !IsName(*column)) {
      error = "the column \"" + *column + "\" is no name of letters, digits and _";
      return std::nullopt;
    }
  return source;
}

namespace {

// value between marks, the mark and \ escaped.
std::string Quoted(const std::string& value, char mark) {
  std::string quoted(1, mark);
  for (char c : value) {
    // The backslash needs its escape as much as the mark: a value ending in one would otherwise
    // take the closing mark into the text.
    if (c == mark || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + mark;
}

}  // namespace

std::string QuotedName(const std::string& name) { return Quoted(name, '`'); }

std::string QuotedText(const std::string& text) { return Quoted(text, '\''); }

std::string ExactNumber(double value) {
  unsigned char bytes[8];
  std::memcpy(bytes, &value, 8);
  static const char* kHex = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) hex += {kHex[b >> 4], kHex[b & 15]};
  return "reinterpretAsFloat64(unhex('" + hex + "'))";
}

// A Date is a count of days, so 1970-01-03 is 2 * 86400 = 172800 seconds.
std::string SecondsOf(const ClickHouseSource& s) {
  const std::string column = QuotedName(s.x);
  return s.time == XTime::Days ? "(toFloat64(toUInt16(" + column + ")) * 86400)" : "toFloat64(" + column + ")";
}

// The origin is subtracted in Float64, before the value is narrowed: near 1.7e9 seconds
// neighbouring Float32 values are 128 s apart, and times would fall together.
std::string XOf(const ClickHouseSource& s) {
  return s.time == XTime::None ? "toFloat32(" + QuotedName(s.x) + ")"
                               : "toFloat32(" + SecondsOf(s) + " - " + ExactNumber(s.origin) + ")";
}

std::string SourceRows(const ClickHouseSource& s, double low, double high, bool finiteY) {
  // x as the dataset holds it; a time as seconds after the origin, compared as seconds.
  const std::string column = s.time == XTime::None ? QuotedName(s.x) : SecondsOf(s);
  // low and high are in the dataset's x, so for a time the origin is added back before comparing
  // with the column.
  const double origin = s.time == XTime::None ? 0 : s.origin;
  const std::string x = XOf(s);
  const std::string y = "toFloat32(" + QuotedName(s.y) + ")";
  std::string range;
  // Each end is moved out by one float step, because a stored double can round into the range:
  // 0.99999998 becomes 1 as a float, yet fails "column >= 1". A caller that needs exact ends tests
  // xv again, as ClickHouseRemote::Make does. An infinite end adds no condition.
  if (std::isfinite(low))
    range += " AND " + column + " >= " + ExactNumber(origin + std::nextafter(static_cast<float>(low), -INFINITY));
  if (std::isfinite(high))
    range += " AND " + column + " <= " + ExactNumber(origin + std::nextafter(static_cast<float>(high), INFINITY));
  // The parentheses around where keep an OR in it from undoing the conditions before it, since AND
  // binds tighter.
  return "(SELECT " + x + " AS xv, " + y + " AS yv FROM " + QuotedName(s.database) + "." + QuotedName(s.table) +
         " WHERE isFinite(xv)" + (finiteY ? " AND isFinite(yv)" : "") + range +
         (s.where.empty() ? "" : " AND (" + s.where + ")") + ")";
}

ClickHouseClient::ClickHouseClient(std::string host, int port, double timeoutSeconds)
    : m_host(std::move(host)), m_port(port), m_timeout(timeoutSeconds) {
  GlobalInit();
}

ClickHouseReply ClickHouseClient::Query(const std::string& sql, const std::atomic<bool>* stop) const {
  return Post(sql, true, nullptr, stop);
}

ClickHouseReply ClickHouseClient::Query(const std::string& sql, const std::function<bool(std::string_view)>& take,
                                        const std::atomic<bool>* stop) const {
  // take is only borrowed, as Post returns after the transfer is over. It must hold a function:
  // Collect tests the pointer, not what is in it.
  return Post(sql, true, &take, stop);
}

ClickHouseReply ClickHouseClient::Execute(const std::string& sql, const std::atomic<bool>* stop) const {
  return Post(sql, false, nullptr, stop);
}

// Blocks until the answer is complete, refused, timed out or stopped. Each call makes and frees
// its own curl handle. On failure ok is false, error says why and body is empty.
ClickHouseReply ClickHouseClient::Post(const std::string& sql, bool readOnly,
                                       const std::function<bool(std::string_view)>* take,
                                       const std::atomic<bool>* stop) const {
  ClickHouseReply reply;
  CURL* curl = curl_easy_init();
  if (!curl) {
    reply.error = "no HTTP connection can be made here";
    return reply;
  }
  // libcurl needs brackets around an IPv6 address to tell its colons from the port's: "::1" is
  // sent to as "[::1]". The colon found first also ensures that front() has a character to read.
  const bool bracketed = m_host.find(':') != std::string::npos && m_host.front() != '[';
  // The query is the body; the settings go in the address. readonly=1: the server refuses
  // anything that would change data or settings.
  const std::string address = "http://" + (bracketed ? "[" + m_host + "]" : m_host) + ":" +
                              std::to_string(m_port) + "/?max_execution_time=" +
                              std::to_string(static_cast<long>(std::ceil(m_timeout))) +
                              (readOnly ? "&readonly=1" : "");
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl keeps this pointer and does not copy the text, so sql must stay unchanged until the
  // transfer ends. The size is given beside it, so the text is not measured up to a zero byte.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sql.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sql.size()));
  Receiver receiver{curl, &reply.body, take, m_replyLimit};
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
  // Covers the whole transfer, including the time the taker spends, since Collect runs within it.
  // The server is given the same limit in whole seconds, rounded up: 2.5 as 3.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout * 1000));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(m_timeout, 10.0) * 1000));
  // Keeps libcurl from using signals for its timeouts, which does not go with threads;
  // ClickHouseRemote queries from one of its own.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");  // a column store on this network, not the web
  // Progress is called only while this is off.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  // Read before the cleanup, which frees the handle.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  const std::string where = m_host + ":" + std::to_string(m_port);
  // The order counts: an answer over the limit, a cut refusal and a taker's false all end as
  // CURLE_WRITE_ERROR, so the two flags are asked before the general "stopped".
  if (receiver.overLimit) {
    reply.error = "ClickHouse at " + where + " answered with more than " + std::to_string(m_replyLimit >> 20) +
                  " MiB; the answer is not used";
  } else if (code == CURLE_WRITE_ERROR && receiver.errorCut) {
    reply.error = "ClickHouse at " + where + " refused the query (HTTP " + std::to_string(status) +
                  "): " + Printable(reply.body.substr(0, 600)) + " (a longer message, cut)";
  } else if (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_WRITE_ERROR) {
    reply.error = "stopped";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    reply.error = "ClickHouse at " + where + " gave no answer within " +
                  std::to_string(static_cast<long>(std::ceil(m_timeout))) + " s";
  } else if (code != CURLE_OK) {
    reply.error = "ClickHouse at " + where + " cannot be reached: " + curl_easy_strerror(code);
  } else if (status != 200) {
    // The server says why in the body ("Code: 60, e.displayText() = DB::Exception: …"); what
    // is no ClickHouse (a redirect, a proxy) may say nothing.
    std::string said = Printable(reply.body.substr(0, 600));
    while (!said.empty() && (said.back() == ' ' || said.back() == '\n')) said.pop_back();
    reply.error = "ClickHouse at " + where + (said.empty() ? " answered HTTP " + std::to_string(status) +
                                                                 " without a message (is it a ClickHouse server?)"
                                                           : " refused the query: " + said);
  } else {
    reply.ok = true;
    return reply;
  }
  // Runs after the messages, which quote from the body. Clearing it keeps part of an answer from
  // being read as a whole one.
  reply.body.clear();
  return reply;
}

// The length comes in groups of seven bits, lowest first, the top bit saying that more follow: AC
// 02 is 44 + 2 * 128 = 300. A failure leaves value as it was and makes every later read fail.
bool RowBinaryReader::ReadString(std::string& value) {
  std::uint64_t length = 0;
  for (int shift = 0;; shift += 7) {
    std::uint8_t byte = 0;
    // Ten bytes, shifts 0 to 63, are the most a 64-bit length takes; a longer one is refused
    // before the shift becomes undefined.
    if (shift > 63 || !Read(byte)) return m_ok = false;
    length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  // Compared with what is left, not as m_at + length, which a huge length could wrap round.
  if (length > m_bytes.size() - m_at) return m_ok = false;
  value.assign(m_bytes.data() + m_at, static_cast<std::size_t>(length));
  m_at += static_cast<std::size_t>(length);
  return true;
}

}  // namespace torven

// Session files: datasets and settings in HDF5, written in memory and then put in place
// whole, read back bit for bit.
#include "io/SessionFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>

#include "io/AtomicFile.h"
#include "io/Hdf5Handle.h"

namespace torven {

namespace {

// Turns datasets and settings into an HDF5 image and back. WriteSessionFile has EncodeSession
// build the image in memory, with WriteDataset called per dataset, and hands the finished bytes to
// WriteFileAtomically. ReadSessionFile checks format and version, lists the dataset groups, sorts
// them by their index attribute, passes them to ReadDataset one by one and then collects the
// settings. The reading helpers report trouble by false, a fallback value or a reason text; a
// dataset that cannot be read empties the whole result.
constexpr const char* kErrorNames[4] = {"x_low", "x_high", "y_low", "y_high"};

// Entry k belongs to kErrorNames[k], for writing and reading alike; both tables must keep one
// order, or low and high bars would change places.
std::vector<float> ErrorBars::*const kErrorMembers[4] = {&ErrorBars::xLow, &ErrorBars::xHigh,
                                                         &ErrorBars::yLow, &ErrorBars::yHigh};

// A text as a variable-length UTF-8 string, as h5py writes and reads str.
Hdf5Handle TextType() {
  Hdf5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
  H5Tset_size(type.get(), H5T_VARIABLE);
  H5Tset_cset(type.get(), H5T_CSET_UTF8);
  return type;
}

bool WriteText(hid_t object, const char* name, const std::string& text) {
  const Hdf5Handle type = TextType();
  const Hdf5Handle space(H5Screate(H5S_SCALAR), H5Sclose);
  const Hdf5Handle attribute(H5Acreate2(object, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT),
                             H5Aclose);
  // For variable-length strings H5Awrite wants the address of a char pointer, hence &p; the text
  // ends at its first NUL.
  const char* p = text.c_str();
  return attribute.ok() && H5Awrite(attribute.get(), type.get(), &p) >= 0;
}

// One number becomes a scalar, any other count a one-dimensional array; ReadNumbers takes both, as
// it goes by the number of elements.
bool WriteNumbers(hid_t object, const char* name, const std::vector<double>& numbers) {
  const hsize_t n = numbers.size();
  const Hdf5Handle space(n == 1 ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &n, nullptr), H5Sclose);
  const Hdf5Handle attribute(
      H5Acreate2(object, name, H5T_IEEE_F64LE, space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
  return attribute.ok() && H5Awrite(attribute.get(), H5T_NATIVE_DOUBLE, numbers.data()) >= 0;
}

// An array of floats, rows × columns (columns 0: one dimension), written as they are.
bool WriteFloats(hid_t group, const char* name, const float* values, hsize_t rows, hsize_t columns) {
  const hsize_t dims[2] = {rows, columns};
  const Hdf5Handle space(H5Screate_simple(columns ? 2 : 1, dims, nullptr), H5Sclose);
  const Hdf5Handle set(H5Dcreate2(group, name, H5T_IEEE_F32LE, space.get(), H5P_DEFAULT, H5P_DEFAULT,
                                  H5P_DEFAULT),
                       H5Dclose);
  if (!set.ok()) return false;
  // An array without rows is still created, so a dataset of no points reads back as 0 × 2 or 0 × 3
  // and not as one lacking points.
  return rows == 0 || H5Dwrite(set.get(), H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, values) >= 0;
}

// A link name for a dataset's name: HDF5 names cannot hold "/", and "." alone is the group.
std::string LinkName(const std::string& name, std::set<std::string>& taken) {
  std::string link;
  for (char c : name) {
    // Escaping "%" too keeps names apart: "a/b" becomes "a%2Fb", and a name that already reads
    // "a%2Fb" becomes "a%252Fb".
    if (c == '/') link += "%2F";
    else if (c == '%') link += "%25";
    else link += c;
  }
  // "." and the empty name both become "%2E", ".." becomes "%2E."; min keeps substr inside an
  // empty string. The loop below separates links that coincide.
  if (link.empty() || link == "." || link == "..") link = "%2E" + link.substr(std::min<std::size_t>(1, link.size()));
  std::string unique = link;
  // insert reports false for a link in use, so the suffix counts up from 2 until one is new: "a",
  // "a" and "a #2" give "a", "a #2" and "a #2 #2".
  for (int k = 2; !taken.insert(unique).second; ++k) unique = link + " #" + std::to_string(k);
  return unique;
}

// The link is just an address, possibly escaped or numbered; the exact name goes into the name
// attribute. taken has to be shared by the datasets of one file, or equal names would collide in
// H5Gcreate2.
bool WriteDataset(hid_t datasets, const Dataset& d, int index, std::set<std::string>& taken) {
  const std::string link = LinkName(d.GetName(), taken);
  const Hdf5Handle group(H5Gcreate2(datasets, link.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                         H5Gclose);
  if (!group.ok()) return false;
  const int dimension = d.GetDimension();
  const auto n = static_cast<hsize_t>(d.GetPointCount());
  bool ok = WriteText(group.get(), "name", d.GetName()) && WriteText(group.get(), "header", d.GetHeader()) &&
            WriteText(group.get(), "file", d.GetFile()) &&
            WriteText(group.get(), "columns", dimension == 3 ? "x re im" : "x y") &&
            WriteNumbers(group.get(), "index", {double(index)}) &&
            WriteNumbers(group.get(), "name_markup", {d.NameIsMarkup() ? 1.0 : 0.0}) &&
            WriteFloats(group.get(), "points", d.GetPoints(), n, static_cast<hsize_t>(dimension));
  if (ok && d.XTime())
    ok = WriteNumbers(group.get(), "time_origin", {d.XTime()->origin}) &&
         WriteNumbers(group.get(), "time_zone", {double(d.XTime()->zoneSeconds)});
  const ErrorBars& bars = d.Errors();
  if (!ok || bars.Empty()) return ok;
  const Hdf5Handle errors(H5Gcreate2(group.get(), "errors", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
  ok = errors.ok();
  for (int k = 0; ok && k < 4; ++k) {
    const std::vector<float>& values = bars.*kErrorMembers[k];
    if (!values.empty()) ok = WriteFloats(errors.get(), kErrorNames[k], values.data(), values.size(), 0);
  }
  return ok;
}

// The file's bytes, made by the library in memory.
bool EncodeSession(const std::vector<const Dataset*>& datasets, const SessionSettings& settings,
                   std::string& bytes) {
  const Hdf5Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
  // Grown in steps of 16 MB; never written to a disk by the library itself.
  if (!access.ok() || H5Pset_fapl_core(access.get(), 16 << 20, 0) < 0) return false;
  // The name only tells the library's open files apart.
  static std::atomic<int> made{0};
  const std::string name = "torven-session-" + std::to_string(getpid()) + "-" + std::to_string(made++);
  const Hdf5Handle file(H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access.get()), H5Fclose);
  if (!file.ok()) return false;
  if (!WriteText(file.get(), "format", SESSION_FORMAT) ||
      !WriteNumbers(file.get(), "version", {double(SESSION_VERSION)}))
    return false;
  {
    const Hdf5Handle group(H5Gcreate2(file.get(), "datasets", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                           H5Gclose);
    if (!group.ok()) return false;
    std::set<std::string> taken;
    // i becomes the index attribute from which ReadSessionFile restores this order. The pointers
    // must not be null.
    for (std::size_t i = 0; i < datasets.size(); ++i)
      if (!WriteDataset(group.get(), *datasets[i], static_cast<int>(i), taken)) return false;
  }
  {
    const Hdf5Handle group(H5Gcreate2(file.get(), "settings", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                           H5Gclose);
    if (!group.ok()) return false;
    // Texts and numbers become attributes of one group, so a key present in both maps makes the
    // second H5Acreate2 fail, and with it the whole encoding.
    for (const auto& [key, text] : settings.texts)
      if (!WriteText(group.get(), key.c_str(), text)) return false;
    // An empty list is left out, so its key is absent after reading.
    for (const auto& [key, numbers] : settings.numbers)
      if (!numbers.empty() && !WriteNumbers(group.get(), key.c_str(), numbers)) return false;
  }
  // What the library still caches has to reach the in-memory file before its image is taken.
  if (H5Fflush(file.get(), H5F_SCOPE_GLOBAL) < 0) return false;
  // With a null buffer the call only tells the size; the second call copies the bytes and must
  // report the same size.
  const ssize_t size = H5Fget_file_image(file.get(), nullptr, 0);
  if (size <= 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  return H5Fget_file_image(file.get(), bytes.data(), bytes.size()) == size;
}

// A text attribute, variable or fixed in length; false when it is none.
bool ReadText(hid_t attribute, std::string& text) {
  const Hdf5Handle type(H5Aget_type(attribute), H5Tclose);
  if (!type.ok() || H5Tget_class(type.get()) != H5T_STRING) return false;
  const Hdf5Handle space(H5Aget_space(attribute), H5Sclose);
  // An array of strings is refused here, because the pointer or buffer below has room for one
  // element.
  if (H5Sget_simple_extent_npoints(space.get()) != 1) return false;
  if (H5Tis_variable_str(type.get()) > 0) {
    const Hdf5Handle memory = TextType();
    char* p = nullptr;
    if (H5Aread(attribute, memory.get(), &p) < 0) return false;
    text = p ? p : "";
    // H5Aread allocated these characters, so the library's own function releases them once they
    // are copied.
    H5free_memory(p);
    return true;
  }
  const std::size_t size = H5Tget_size(type.get());
  // The length comes from the file and sizes the buffer, so it is limited to 16,777,216 bytes
  // before allocating.
  if (size == 0 || size > (1u << 24)) return false;
  std::string buffer(size, '\0');
  if (H5Aread(attribute, type.get(), buffer.data()) < 0) return false;
  // A fixed field may be padded with NULs or filled to its last byte; strlen stops at the latest
  // at the terminator std::string keeps. Eight bytes holding "abc" and five NULs give "abc".
  text = buffer.substr(0, std::min(buffer.size(), std::strlen(buffer.c_str())));
  return true;
}

// Takes integers and floats of other widths too, since H5Aread converts to double, and a scalar as
// a list of one. The count is checked before it sizes the vector.
bool ReadNumbers(hid_t attribute, std::vector<double>& numbers) {
  const Hdf5Handle type(H5Aget_type(attribute), H5Tclose);
  if (!type.ok()) return false;
  const H5T_class_t kind = H5Tget_class(type.get());
  if (kind != H5T_FLOAT && kind != H5T_INTEGER) return false;
  const Hdf5Handle space(H5Aget_space(attribute), H5Sclose);
  const hssize_t n = H5Sget_simple_extent_npoints(space.get());
  if (n < 0 || n > (1 << 24)) return false;
  numbers.resize(static_cast<std::size_t>(n));
  return n == 0 || H5Aread(attribute, H5T_NATIVE_DOUBLE, numbers.data()) >= 0;
}

// Leaves text untouched when it returns false, so a caller can preset a fallback, as ReadDataset
// does with the link for a missing name.
bool ReadTextOf(hid_t object, const char* name, std::string& text) {
  if (H5Aexists(object, name) <= 0) return false;
  const Hdf5Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
  return attribute.ok() && ReadText(attribute.get(), text);
}

// An attribute that does not hold exactly one number counts as missing. Callers pass what absence
// means to them: 0 for version, NAN for time_origin, 1e300 for index.
double NumberOf(hid_t object, const char* name, double otherwise) {
  if (H5Aexists(object, name) <= 0) return otherwise;
  const Hdf5Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
  std::vector<double> numbers;
  return attribute.ok() && ReadNumbers(attribute.get(), numbers) && numbers.size() == 1 ? numbers[0]
                                                                                         : otherwise;
}

// Callback of H5Aiterate2, with data the SessionSettings to fill. ReadText turns down a type that
// is no string, so numbers fall through to ReadNumbers; an attribute of neither kind is left out.
// Returning 0 lets the iteration go on.
herr_t CollectSetting(hid_t object, const char* name, const H5A_info_t*, void* data) {
  auto& settings = *static_cast<SessionSettings*>(data);
  const Hdf5Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
  std::string text;
  std::vector<double> numbers;
  if (!attribute.ok()) return 0;
  if (ReadText(attribute.get(), text)) settings.texts[name] = text;
  else if (ReadNumbers(attribute.get(), numbers)) settings.numbers[name] = numbers;
  return 0;
}

// Callback of H5Literate that gathers the names, to be sorted and opened later. Other kinds of
// link are passed over without failing the file, whereas MemberOf refuses them in place of points
// or errors.
herr_t CollectLink(hid_t, const char* name, const H5L_info_t* info, void* data) {
  if (info->type == H5L_TYPE_HARD) static_cast<std::vector<std::string>*>(data)->push_back(name);
  return 0;
}

// Rows × columns of a float array of that rank; false for anything else.
bool FloatShape(hid_t set, int rank, hsize_t& rows, hsize_t& columns) {
  const Hdf5Handle type(H5Dget_type(set), H5Tclose);
  if (!type.ok() || H5Tget_class(type.get()) != H5T_FLOAT) return false;
  const Hdf5Handle space(H5Dget_space(set), H5Sclose);
  hsize_t dims[2] = {0, 0};
  // The rank is compared first and || stops there: dims has room for two extents, which a higher
  // rank would overrun.
  if (H5Sget_simple_extent_ndims(space.get()) != rank ||
      H5Sget_simple_extent_dims(space.get(), dims, nullptr) != rank)
    return false;
  rows = dims[0];
  columns = rank == 2 ? dims[1] : 1;
  return true;
}

// A session is one self-contained file: what it holds is reached through its own (hard) links
// alone, never through a link to another file or a name elsewhere in it, and its arrays keep
// their values in it. Whether name is there under loc; refused (with the reason) when it is
// there as another kind of link.
enum class Member { Missing, Own, Refused };
Member MemberOf(hid_t loc, const char* name, const std::string& shown, std::string& reason) {
  if (H5Lexists(loc, name, H5P_DEFAULT) <= 0) return Member::Missing;
  H5L_info_t info{};
  if (H5Lget_info(loc, name, &info, H5P_DEFAULT) < 0) {
    reason = shown + " cannot be read";
    return Member::Refused;
  }
  if (info.type == H5L_TYPE_HARD) return Member::Own;
  reason = shown + (info.type == H5L_TYPE_EXTERNAL ? " is a link to another file" : " is a link to another name") +
           ": a session is one self-contained file";
  return Member::Refused;
}

// Why an array's values would be read from elsewhere: external storage (a raw file of any
// name, /etc/passwd as well as a FIFO) or a virtual dataset of other files; "" when they are
// in the session.
std::string StoredElsewhere(hid_t set, const std::string& shown) {
  const Hdf5Handle plist(H5Dget_create_plist(set), H5Pclose);
  if (!plist.ok()) return shown + " cannot be read";
  // A count that cannot be had is negative, so != 0 refuses it like a real external file.
  if (H5Pget_external_count(plist.get()) != 0)
    return shown + " are kept in another file (external storage): a session is one self-contained file";
  if (H5Pget_layout(plist.get()) == H5D_VIRTUAL)
    return shown + " are a virtual dataset of other files: a session is one self-contained file";
  return "";
}

// One dataset group as a dataset; the reason in error when it cannot be one.
std::unique_ptr<Dataset> ReadDataset(hid_t datasets, const std::string& link, std::string& error) {
  const Hdf5Handle group(H5Gopen2(datasets, link.c_str(), H5P_DEFAULT), H5Gclose);
  const Member member = group.ok() ? MemberOf(group.get(), "points", "the points of " + link, error) : Member::Missing;
  if (member == Member::Refused) return nullptr;
  if (member == Member::Missing) {
    error = "the dataset " + link + " has no points";
    return nullptr;
  }
  const Hdf5Handle points(H5Dopen2(group.get(), "points", H5P_DEFAULT), H5Dclose);
  hsize_t rows = 0, columns = 0;
  // rows is held to INT_MAX because the point count is converted to int below.
  if (!points.ok() || !FloatShape(points.get(), 2, rows, columns) || (columns != 2 && columns != 3) ||
      rows > static_cast<hsize_t>(INT_MAX)) {
    error = "the points of " + link + " are no float array of 2 or 3 columns";
    return nullptr;
  }
  if (error = StoredElsewhere(points.get(), "the points of " + link); !error.empty()) return nullptr;
  std::string name = link, header, file;
  ReadTextOf(group.get(), "name", name);
  ReadTextOf(group.get(), "header", header);
  ReadTextOf(group.get(), "file", file);
  const int n = static_cast<int>(rows);
  std::unique_ptr<Dataset> d = columns == 3 ? NewDataset<ComplexDataset>(n, name, header)
                                            : NewDataset<RealDataset>(n, name, header);
  if (!d) {
    error = "not enough memory for the " + std::to_string(n) + " points of " + link;
    return nullptr;
  }
  if (n > 0 && H5Dread(points.get(), H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, d->GetPoints()) < 0) {
    error = "the points of " + link + " cannot be read";
    return nullptr;
  }
  d->SetFile(file);
  // Sessions written before names were told apart drew every name as markup: so it stays.
  d->SetNameIsMarkup(NumberOf(group.get(), "name_markup", 1) != 0);
  if (const double origin = NumberOf(group.get(), "time_origin", NAN); !std::isnan(origin)) {
    // The labels write years 1 to 9999: an origin beyond them could only be written wrong.
    if (!WritableTime(origin)) {
      error = "the time origin of " + link + " lies outside the years 1 to 9999";
      return nullptr;
    }
    const double zone = NumberOf(group.get(), "time_zone", 0);
    // Offsets up to a day either way are kept without their fraction, others become 0: 7200 stays,
    // 90000 gives 0. So does NaN, for which the comparison is false, so the cast gets no value
    // that int cannot hold.
    d->SetXTime(TimeScale{origin, std::abs(zone) <= 86400 ? static_cast<int>(zone) : 0});
  }
  const std::string shownErrors = "the error bars of " + link;
  if (const Member errorsMember = MemberOf(group.get(), "errors", shownErrors, error); errorsMember == Member::Refused) {
    return nullptr;
  } else if (errorsMember == Member::Own) {
    const Hdf5Handle errors(H5Gopen2(group.get(), "errors", H5P_DEFAULT), H5Gclose);
    ErrorBars bars;
    // Missing, unfit or unreadable arrays are skipped one by one, but one behind a refused link,
    // or a fitting one stored elsewhere, refuses the whole dataset.
    for (int k = 0; errors.ok() && k < 4; ++k) {
      const Member arrayMember = MemberOf(errors.get(), kErrorNames[k], shownErrors, error);
      if (arrayMember == Member::Refused) return nullptr;
      if (arrayMember == Member::Missing) continue;
      const Hdf5Handle set(H5Dopen2(errors.get(), kErrorNames[k], H5P_DEFAULT), H5Dclose);
      hsize_t count = 0, one = 0;
      // Bars that do not fit the points are left out, as a dataset keeps none such.
      if (!set.ok() || !FloatShape(set.get(), 1, count, one) || count != rows) continue;
      if (error = StoredElsewhere(set.get(), shownErrors); !error.empty()) return nullptr;
      std::vector<float>& values = bars.*kErrorMembers[k];
      values.resize(count);
      // resize filled the array with zeros, so a failed read empties it rather than leave them to
      // pass as bars.
      if (H5Dread(set.get(), H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
        values.clear();
    }
    // Both arrays of a direction go together when HasXFor does not accept them for this number of
    // rows; x and y are judged separately.
    if (!bars.HasXFor(rows)) bars.xLow.clear(), bars.xHigh.clear();
    if (!bars.HasYFor(rows)) bars.yLow.clear(), bars.yHigh.clear();
    d->SetErrors(std::move(bars));
  }
  d->ComputeExtrema();
  return d;
}

}  // namespace

// The whole image is made before path is handed on, so a failure in encoding leaves an old file as
// it was.
WriteResult WriteSessionFile(const std::string& path, const std::vector<const Dataset*>& datasets,
                             const SessionSettings& settings) {
  QuietHdf5();
  std::string bytes;
  bool encoded = false;
  try {
    encoded = EncodeSession(datasets, settings, bytes);
  } catch (const std::bad_alloc&) {
    return WriteFailure("Cannot write " + path + ": not enough memory");
  }
  if (!encoded) return WriteFailure("Cannot write " + path + ": the HDF5 library refused the session");
  return WriteFileAtomically(path, bytes);
}

SessionContent ReadSessionFile(const std::string& path) {
  QuietHdf5();
  SessionContent content;
  // Drops what was read so far, so a caller gets everything or a reason. The call moves content
  // out, so each use has to return at once.
  const auto fail = [&](const std::string& reason) {
    content.datasets.clear();
    content.settings = {};
    content.error = "Cannot open " + path + ": " + reason;
    return std::move(content);
  };
  if (access(path.c_str(), R_OK) != 0) return fail(std::strerror(errno));
  if (H5Fis_hdf5(path.c_str()) <= 0) return fail("not an HDF5 file");
  const Hdf5Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
  std::string format;
  if (!file.ok() || !ReadTextOf(file.get(), "format", format) || format != SESSION_FORMAT)
    return fail("not a Torven session");
  // A missing version reads as 0 and passes; with SESSION_VERSION at 1, a 2 is turned away.
  if (NumberOf(file.get(), "version", 0) > SESSION_VERSION)
    return fail("a session of a later version of Torven");
  std::string refused;
  // A missing group is accepted and leaves its part empty. If both are refused, the message speaks
  // of the settings, as the second call overwrites refused.
  const Member datasets = MemberOf(file.get(), "datasets", "its datasets", refused);
  const Member settings = MemberOf(file.get(), "settings", "its settings", refused);
  if (datasets == Member::Refused || settings == Member::Refused) return fail(refused);
  if (datasets == Member::Own) {
    const Hdf5Handle group(H5Gopen2(file.get(), "datasets", H5P_DEFAULT), H5Gclose);
    std::vector<std::string> links;
    hsize_t at = 0;
    if (!group.ok() || H5Literate(group.get(), H5_INDEX_NAME, H5_ITER_NATIVE, &at, CollectLink, &links) < 0)
      return fail("its datasets cannot be listed");
    // In the workspace's order, kept by each group's index.
    std::vector<std::pair<double, std::string>> order;
    for (const std::string& link : links) {
      const Hdf5Handle g(H5Gopen2(group.get(), link.c_str(), H5P_DEFAULT), H5Gclose);
      // 1e300 puts a group without a usable index last; one that cannot be opened goes there too
      // and then fails in ReadDataset.
      order.emplace_back(g.ok() ? NumberOf(g.get(), "index", 1e300) : 1e300, link);
    }
    // Groups listed as a (index 2), b (0) and c (none) come out as b, a, c; equal indices keep the
    // order of the listing.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : order) {
      std::string error;
      std::unique_ptr<Dataset> d = ReadDataset(group.get(), entry.second, error);
      if (!d) return fail(error);
      content.datasets.push_back(std::move(d));
    }
  }
  if (settings == Member::Own) {
    const Hdf5Handle group(H5Gopen2(file.get(), "settings", H5P_DEFAULT), H5Gclose);
    hsize_t at = 0;
    if (group.ok())
      H5Aiterate2(group.get(), H5_INDEX_NAME, H5_ITER_NATIVE, &at, CollectSetting, &content.settings);
  }
  return content;
}

}  // namespace torven

// A small HDF5 file written with the library, for the tests that read one.
#pragma once

#include <hdf5.h>

#include <cmath>
#include <string>
#include <vector>

#include "TempDir.h"

namespace torven {

// A file with: /time (1-D doubles), /g/sub/table (4 × 3 ints), /g/pair (3 × 2 floats with a
// NaN), /g/words (strings) and /cube (2 × 2 × 2): only the first three are numeric arrays of
// one or two dimensions.
inline void WriteTestHdf5(const std::string& path) {
  hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  auto write = [&](const char* name, hid_t type, std::vector<hsize_t> dims, const void* data) {
    hid_t space = H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr);
    hid_t set = H5Dcreate2(file, name, type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data);
    H5Dclose(set);
    H5Sclose(space);
  };
  const double time[] = {0.5, 1.5, 2.5};
  write("/time", H5T_NATIVE_DOUBLE, {3}, time);
  hid_t g = H5Gcreate2(file, "/g", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  H5Gclose(H5Gcreate2(file, "/g/sub", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  H5Gclose(g);
  const int table[] = {1, 10, 100, 2, 20, 200, 3, 30, 300, 4, 40, 400};
  write("/g/sub/table", H5T_NATIVE_INT, {4, 3}, table);
  const float pair[] = {1, 2, 3, NAN, 5, 6};
  write("/g/pair", H5T_NATIVE_FLOAT, {3, 2}, pair);
  const float cube[8] = {};
  write("/cube", H5T_NATIVE_FLOAT, {2, 2, 2}, cube);
  hid_t text = H5Tcopy(H5T_C_S1);
  H5Tset_size(text, 4);
  write("/g/words", text, {2}, "abcdefgh");
  H5Tclose(text);
  H5Fclose(file);
}

inline std::string MakeHdf5File(TempDir& dir) {
  const std::string path = dir / "run.h5";
  WriteTestHdf5(path);
  return path;
}

}  // namespace torven

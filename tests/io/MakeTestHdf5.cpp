// Writes the tests' small HDF5 file to the path given, for the end-to-end tests.
#include "Hdf5TestFile.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  torven::WriteTestHdf5(argv[1]);
  return 0;
}

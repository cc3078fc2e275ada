// How a dataset's points were read from a text data file, so that lines the file gains later
// are read the same way (a file that keeps growing while it is looked at).
#pragma once

namespace torven {

struct TextOrigin {
  char delimiter = ' ';        // as the file's layout: ';', ',', '\t' or ' '
  bool decimalComma = false;
  int columnCount = 0;         // the fields of a data line
  int x = -1, y = 1;           // the file's columns (from 0) read as x and y; x −1: the row number
  unsigned long long end = 0;  // the bytes read so far
  unsigned long long device = 0, inode = 0;  // which file they were read from
  // How far the bytes after end are known to hold no line feed (a line still being written):
  // the next look searches on from there, never again through what it has seen.
  unsigned long long scanned = 0;
};

}  // namespace torven

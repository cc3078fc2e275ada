// Writes a two-column data file: x = i·0.01, y = sin x, as "%.7g %.7g" per line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_columns ROWS FILE\n");
    return 2;
  }
  long rows = std::atol(argv[1]);
  FILE* f = std::fopen(argv[2], "w");
  if (!f) {
    std::perror(argv[2]);
    return 1;
  }
  for (long i = 0; i < rows; ++i) {
    double x = i * 0.01;
    std::fprintf(f, "%.7g %.7g\n", x, std::sin(x));
  }
  return std::fclose(f) == 0 ? 0 : 1;
}

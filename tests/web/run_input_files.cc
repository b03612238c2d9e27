// A kept whole-run fuzz input decoded into files, for the web page's tests,
// which replay a sample of them in the page:
//
//   kalvoro_run_input_files INPUT DIR
//
// writes the input's game file to DIR/game and its keys to DIR/keys
// (fuzz/run_paths_input.h: the one decoding of the format). Exit status 1
// for an input too short to hold its leading bytes, 2 when a file cannot be
// read or written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/run_paths_input.h"

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kalvoro_run_input_files INPUT DIR\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) return 2;
  kalvoro::testing::RunInput input;
  if (!kalvoro::testing::decodeRunInput(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                        input))
    return 1;
  const std::string dir = argv[2];
  return writeFile(dir + "/game", input.game) && writeFile(dir + "/keys", input.keys) ? 0 : 2;
}

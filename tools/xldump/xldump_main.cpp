// xldump: lists a print job file (PJL, job-attribute packets, PCL XL) with byte offsets.
//   xldump FILE            the listing
//   xldump --check FILE    validates; exit 1 with the offset and reason of every fault
//   xldump --summary FILE  page count, operators by count, PJL lines, packets
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: xldump [--check] [--summary] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false, summary = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else if (std::strcmp(argv[i], "--summary") == 0) {
      summary = true;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return Usage();
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();

  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "xldump: cannot open %s\n", path);
    return 2;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    std::fprintf(stderr, "xldump: cannot read %s\n", path);
    return 2;
  }

  const xldump::Decoding decoding = xldump::Decode(bytes);
  std::string out;
  if (summary) out += xldump::FormatSummary(decoding);
  if (check) {
    out += xldump::FormatErrors(decoding);
    if (decoding.ok()) out += "ok\n";
  }
  if (!summary && !check) out += xldump::FormatListing(decoding);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return check && !decoding.ok() ? 1 : 0;
}

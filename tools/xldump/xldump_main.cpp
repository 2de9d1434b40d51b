// xldump: lists a print job file (PJL, job-attribute packets, PCL XL) with byte offsets.
//   xldump FILE                  the listing
//   xldump --check FILE          validates the whole job; exit 1 with the offset and reason of
//                                every fault
//   xldump --check --model ID    the same, holding departures to the models they are allowed on
//   xldump --summary FILE        page count, operators by count, PJL lines, packets
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"

namespace {

constexpr int kExitFaults = 1;
constexpr int kExitTrouble = 2;  // bad command line, unreadable input, unwritable output

int Usage() {
  std::fprintf(stderr, "usage: xldump [--check] [--model ID] [--summary] FILE\n");
  return kExitTrouble;
}

// The file's bytes; false with the reason when it is no readable file.
bool ReadJobFile(const char* path, std::vector<uint8_t>* bytes, std::string* why) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *why = "is a directory, not a job file";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *why = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  try {
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    file.setstate(std::ios::badbit);
  }
  if (file.bad()) {
    *why = "cannot be read";
    return false;
  }
  return true;
}

// Writes everything to standard output and makes sure it got there.
bool WriteOut(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return false;
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false, summary = false;
  uint32_t model = 0;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else if (std::strcmp(argv[i], "--summary") == 0) {
      summary = true;
    } else if (std::strcmp(argv[i], "--model") == 0) {
      if (i + 1 >= argc) return Usage();
      char* end = nullptr;
      const unsigned long id = std::strtoul(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || id == 0 || id > 0xFFFFFFFFul) {
        std::fprintf(stderr, "xldump: --model takes a model id, such as 2048\n");
        return kExitTrouble;
      }
      model = static_cast<uint32_t>(id);
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return Usage();
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();

  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadJobFile(path, &bytes, &why)) {
    std::fprintf(stderr, "xldump: %s %s\n", path, why.c_str());
    return kExitTrouble;
  }

  xldump::DecodeOptions options;
  options.model = model;
  options.requireCompleteJob = check;
  const xldump::Decoding decoding = xldump::Decode(bytes, options);
  std::string out;
  if (summary) out += xldump::FormatSummary(decoding);
  if (check) {
    out += xldump::FormatErrors(decoding);
    if (decoding.ok()) out += "ok\n";
  }
  if (!summary && !check) out += xldump::FormatListing(decoding);
  if (!WriteOut(out)) {
    std::fprintf(stderr, "xldump: cannot write to standard output: %s\n", std::strerror(errno));
    return kExitTrouble;
  }
  return check && !decoding.ok() ? kExitFaults : 0;
}

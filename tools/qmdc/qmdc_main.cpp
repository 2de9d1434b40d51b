// qmdc: compiles a printer description source into a .QMD file, or dumps a .QMD file as source.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tools/qmdc/qmd_text.h"

namespace {

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: qmdc SOURCE -o FILE.QMD     compile a description source\n"
               "       qmdc --dump FILE.QMD [-o SOURCE]  print a description as source\n\n%s\n",
               QmdTextSyntaxHelp());
}

bool ReadAll(const char* path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteAll(const char* path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  bool dump = false;
  const char* input = nullptr;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--dump") == 0) {
      dump = true;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (input == nullptr && argv[i][0] != '-') {
      input = argv[i];
    } else {
      Usage(stderr);
      return 2;
    }
  }
  if (input == nullptr || (!dump && output == nullptr)) {
    Usage(stderr);
    return 2;
  }
  std::string bytes;
  if (!ReadAll(input, &bytes)) {
    std::fprintf(stderr, "qmdc: cannot read %s\n", input);
    return 1;
  }
  std::string error;
  if (dump) {
    std::string text;
    if (!QmdDumpImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &text, &error)) {
      std::fprintf(stderr, "qmdc: %s: %s\n", input, error.c_str());
      return 1;
    }
    if (output == nullptr) {
      std::fwrite(text.data(), 1, text.size(), stdout);
    } else if (!WriteAll(output, text.data(), text.size())) {
      std::fprintf(stderr, "qmdc: cannot write %s\n", output);
      return 1;
    }
    return 0;
  }
  std::vector<std::uint8_t> image;
  if (!QmdCompileText(bytes, &image, &error)) {
    std::fprintf(stderr, "qmdc: %s: %s\n", input, error.c_str());
    return 1;
  }
  if (!WriteAll(output, image.data(), image.size())) {
    std::fprintf(stderr, "qmdc: cannot write %s\n", output);
    return 1;
  }
  return 0;
}

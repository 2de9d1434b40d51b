// qmdc: compiles a printer description source into a .QMD file, or dumps a .QMD file as source.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plat/input_file.h"
#include "plat/output_file.h"
#include "tools/qmdc/qmd_text.h"
#include "tools/xlprint/shown_text.h"

namespace {

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: qmdc SOURCE -o FILE.QMD     compile a description source\n"
               "       qmdc --dump FILE.QMD [-o SOURCE]  print a description as source\n\n%s\n",
               QmdTextSyntaxHelp());
}

// A description source is written by hand, and a description file is far smaller still:
// anything larger is not one.
constexpr std::size_t kMaxInputBytes = 16 * 1024 * 1024;

// To FILE as any output goes (plat/output_file.h), or to standard output, checked to its last
// byte.
bool Write(const char* path, const void* data, std::size_t size, std::string* error) {
  if (path == nullptr) {
    if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0) {
      *error = std::string("cannot write standard output: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  return XlWriteOutputFile(path, data, size, error);
}

void Complain(const std::string& message) { std::fprintf(stderr, "qmdc: %s\n", Shown(message).c_str()); }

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
      // An option where the file name belongs is a forgotten name; "-" is standard output.
      if (argv[i + 1][0] == '-' && argv[i + 1][1] != '\0') {
        Complain(std::string("-o needs a file name before the option ") + argv[i + 1]);
        return 2;
      }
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
  std::string bytes, why;
  if (XlReadInputFile(input, kMaxInputBytes, &bytes, &why) != XlInputResult::Read) {
    Complain(std::string("cannot read ") + input + ": " + why);
    return 1;
  }
  std::string error;
  if (dump) {
    std::string text;
    if (!QmdDumpImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &text, &error)) {
      Complain(std::string(input) + ": " + error);
      return 1;
    }
    if (!Write(output, text.data(), text.size(), &error)) {
      Complain(error);
      return 1;
    }
    return 0;
  }
  std::vector<std::uint8_t> image;
  if (!QmdCompileText(bytes, &image, &error)) {
    Complain(std::string(input) + ": " + error);
    return 1;
  }
  if (!Write(output, image.data(), image.size(), &error)) {
    Complain(error);
    return 1;
  }
  return 0;
}

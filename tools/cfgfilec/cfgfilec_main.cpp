// cfgfilec: compiles a model's configuration file from its source (config_file_source.h) through
// the driver of a driver directory.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plat/input_file.h"
#include "plat/output_file.h"
#include "tools/cfgfilec/config_file_items.h"
#include "tools/cfgfilec/config_file_source.h"
#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/shown_text.h"

namespace {

// A source is a handful of lines written by hand.
constexpr std::size_t kMaxSourceBytes = 1024 * 1024;

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: cfgfilec SOURCE -o FILE.CFG [--driver-dir DIR]\n"
               "  compiles a model's configuration file through the driver of DIR (default: the\n"
               "  build's driver directory). FILE.CFG is replaced: while the driver builds the\n"
               "  devmodes, the model's configuration file must not be in DIR.\n");
}

void Complain(const std::string& message) { std::fprintf(stderr, "cfgfilec: %s\n", Shown(message).c_str()); }

}  // namespace

// Exits with 2 when the arguments do not form a command, 1 when reading, parsing, building or
// writing fails, and 0 on success or after help.
int main(int argc, char** argv) {
  const char* input = nullptr;
  const char* output = nullptr;
  std::string driverDir = DefaultDriverDirectory();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage(stdout);
      return 0;
    }
    // An option without its value, as in "cfgfilec a.txt -o", fails the i + 1 < argc test, is no
    // input either because of its dash, and so ends in the usage text. A second bare argument ends
    // there too, while a repeated option replaces its earlier value.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "--driver-dir") == 0 && i + 1 < argc) {
      driverDir = argv[++i];
    } else if (input == nullptr && argv[i][0] != '-') {
      input = argv[i];
    } else {
      Usage(stderr);
      return 2;
    }
  }
  if (input == nullptr || output == nullptr) {
    Usage(stderr);
    return 2;
  }
  std::string text, why;
  if (XlReadInputFile(input, kMaxSourceBytes, &text, &why) != XlInputResult::Read) {
    Complain(std::string("cannot read ") + input + ": " + why);
    return 1;
  }
  ConfigFileSource source;
  std::string error;
  // Parsing comes before the old output is removed, so a source with a mistake in it leaves the
  // earlier file in place.
  if (!ParseConfigFileSource(text, &source, &error)) {
    Complain(std::string(input) + ": " + error);
    return 1;
  }
  // The file of an earlier build would stand in for the model's built default.
  std::remove(output);
  // The earlier output is gone by now: a failure in the driver or in the layout ends without a
  // configuration file at that path.
  std::vector<BYTE> image;
  if (!MakeConfigFileImage(source, driverDir, &image, &error)) {
    Complain(std::string(input) + ": " + error);
    return 1;
  }
  if (!XlWriteOutputFile(output, image.data(), image.size(), &error)) {
    Complain(error);
    return 1;
  }
  return 0;
}

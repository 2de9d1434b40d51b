// xlprint: prints a job through the driver. It plays the print subsystem and the graphics
// engine: installs an emulated printer of the chosen model, loads the driver file from the driver
// directory, drives the DDI from a job description (or the built-in sample) and writes the
// spooled bytes to OUT.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "tools/xlprint/ddi_names.h"
#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/job_description.h"
#include "tools/xlprint/job_player.h"
#include "tools/xlprint/model_catalogue.h"
#include "plat/output_file.h"
#include "tools/xlprint/print_job.h"
#include "tools/xlprint/written_stream_check.h"
#include "tools/xlprint/print_settings.h"
#include "tools/xlprint/sample_job.h"
#include "tools/xlprint/secret_text.h"
#include "tools/xlprint/shown_text.h"

namespace {

constexpr char kDefaultModel[] = "2048";
constexpr char kUsage[] =
    "usage: xlprint [options] [JOB] -o OUT\n"
    "       xlprint --list-models | --list-settings [--model ID] | --ddi-table\n"
    "  JOB                 job description file (default: the built-in two-page sample)\n"
    "  -o, --output OUT    file that receives the job's bytes (- for standard output)\n"
    "  --model ID|NAME     printer model (default 2048)\n"
    "  --printer NAME      name of the emulated printer (default \"xlprint\")\n"
    "  --skip-refused      skip drawing items the driver refuses instead of failing\n"
    "  -v, --verbose       trace the DDI calls, the driver's debug output and notes\n"
    "  --driver-dir DIR    driver directory (default: the build's driver directory)\n"
    "  --addin FILE.ZPI    install the driver with this add-in description file of the driver\n"
    "                      directory (repeatable; PGOBSERV.ZPI observes, PJLCMNT.ZPI comments)\n"
    "  --registry FILE     keep the registry (per-user settings) in FILE between runs\n"
    "  --available-memory BYTES  diagnostic: the free memory the machine reports; little of it\n"
    "                      makes a raster-path renderer band the page for the engine\n"
    "  --page-transform 90 diagnostic: print the page through the driver's page transform, turned\n"
    "print settings (see --list-settings for the values):\n"
    "  --paper NAME|WxHmm  --orientation portrait|landscape  --copies N  --collate on|off\n"
    "  --duplex off|long|short  --resolution DPI  --color color|mono  --source NAME\n"
    "  --media NAME  --staple off|9..17  --punch off|left|right|top|bottom  --fold on|off\n"
    "  --booklet on|off  --nup N  --user NAME  --job-name NAME  --bin CODE\n"
    "  --perfect-binding on|off  --module-setting NAME=VALUE  --option-level N\n"
    "  --source-paper SOURCE:PAPER  --device-option NAME=VALUE\n"
    "  --pin DIGITS | --pin - (read from standard input) | --pin-file FILE  secure print\n";

struct Options {
  std::string driverDir;
  std::string registryFile;
  std::string model = kDefaultModel;
  std::string printer = "xlprint";
  std::string jobFile;
  std::string output;
  bool verbose = false;
  bool skipRefused = false;
  bool listModels = false;
  bool listSettings = false;
  bool ddiTable = false;
  unsigned pageTransform = 0;
  unsigned long long availableMemory = 0;
  std::vector<PrintSetting> settings;
  std::string pinFile;  // --pin-file FILE, or "-" for --pin - (standard input)
  int pinsGiven = 0;
  std::vector<std::string> addins;
};

int Usage(const std::string& why) {
  std::fprintf(stderr, "xlprint: %s\n%s", Shown(why).c_str(), kUsage);
  return 2;
}

int Error(const std::string& why) {
  // Messages carry file names and values from the command line and the job: shown escaped.
  std::fprintf(stderr, "xlprint: %s\n", Shown(why).c_str());
  return 1;
}

// A listing's exit status: a listing that did not all reach standard output (a full disk, a
// reader gone) is a failure, not a success.
int Listed(int code) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int why = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "xlprint: cannot write standard output: %s\n", std::strerror(why));
    return 1;
  }
  return code;
}

bool ParseOptions(int argc, char** argv, Options* options, int* exitCode) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *exitCode = Usage(arg + " needs a value");
        return false;
      }
      // An option where its value should be is a forgotten value, not a value: "-" alone is
      // one (standard output, or the PIN on standard input).
      const char* next = argv[i + 1];
      const bool negativeNumber = next[0] == '-' && next[1] >= '0' && next[1] <= '9';
      if (next[0] == '-' && next[1] != '\0' && !negativeNumber) {
        // What follows --pin may be the PIN itself: never shown.
        *exitCode = Usage(arg + " needs a value before the option " + (arg == "--pin" ? std::string("(withheld)") : next));
        return false;
      }
      *out = argv[++i];
      return true;
    };
    if (arg == "--driver-dir") { if (!value(&options->driverDir)) return false; }
    else if (arg == "--addin") {
      std::string name;
      if (!value(&name)) return false;
      if (name.empty() || name.find_first_of("/\\:") != std::string::npos) {
        *exitCode = Usage("--addin " + name + ": give the bare file name of a description file in the driver directory");
        return false;
      }
      options->addins.push_back(name);
    }
    else if (arg == "--registry") {
      if (!value(&options->registryFile)) return false;
      if (options->registryFile.empty()) {
        *exitCode = Usage("--registry: no file named (the settings would not be kept)");
        return false;
      }
    }
    else if (arg == "--model") { if (!value(&options->model)) return false; }
    else if (arg == "--printer") { if (!value(&options->printer)) return false; }
    else if (arg == "-o" || arg == "--output") { if (!value(&options->output)) return false; }
    else if (arg == "--pin-file") {
      if (!value(&options->pinFile)) return false;
      ++options->pinsGiven;
      // An empty name is most often an unset variable: printing on would send a confidential
      // job to the open tray.
      if (options->pinFile.empty()) {
        *exitCode = Error("--pin-file: no file named (the job is not printed without its PIN)");
        return false;
      }
    }
    else if (arg == "-v" || arg == "--verbose") options->verbose = true;
    else if (arg == "--page-transform") {
      std::string angle;
      if (!value(&angle)) return false;
      if (angle != "0" && angle != "90") {
        *exitCode = Usage("--page-transform " + angle + ": the page transform turns by 90 (or 0 for none)");
        return false;
      }
      options->pageTransform = angle == "90" ? 90 : 0;
    }
    else if (arg == "--available-memory") {
      std::string bytes;
      if (!value(&bytes)) return false;
      char* end = nullptr;
      errno = 0;
      const bool digits = !bytes.empty() && bytes.find_first_not_of("0123456789") == std::string::npos;
      const unsigned long long n = digits ? std::strtoull(bytes.c_str(), &end, 10) : 0;
      if (digits && errno == ERANGE) {
        *exitCode = Usage("--available-memory " + CutValue(bytes) + ": more bytes than a 64-bit count holds");
        return false;
      }
      if (n == 0 || end == nullptr || *end != 0) {
        *exitCode = Usage("--available-memory " + CutValue(bytes) + ": give the free memory in bytes, above 0");
        return false;
      }
      options->availableMemory = n;
    }
    else if (arg == "--skip-refused") options->skipRefused = true;
    else if (arg == "--list-models") options->listModels = true;
    else if (arg == "--list-settings") options->listSettings = true;
    else if (arg == "--ddi-table") options->ddiTable = true;
    else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      *exitCode = Listed(0);
      return false;
    } else if (arg.rfind("--", 0) == 0 && IsPrintSettingName(arg.substr(2))) {
      PrintSetting setting{arg.substr(2), {}};
      if (!value(&setting.value)) return false;
      if (setting.secret()) {
        // Gone from the process's arguments, which anyone on the machine can list.
        WipeBytes(argv[i], std::strlen(argv[i]));
        ++options->pinsGiven;
        if (setting.value.empty()) {
          *exitCode = Error("--pin (withheld): a PIN is 1 to 7 digits");
          return false;
        }
        if (setting.value == "-") {
          options->pinFile = "-";
          continue;
        }
      }
      options->settings.push_back(setting);
    } else if (!arg.empty() && arg[0] == '-') {
      *exitCode = Usage("unknown option " + arg);
      return false;
    } else if (options->jobFile.empty()) {
      options->jobFile = arg;
    } else {
      *exitCode = Usage("more than one job file: " + options->jobFile + " and " + arg);
      return false;
    }
  }
  if (options->pinsGiven > 1) {
    *exitCode = Usage("one PIN at most: --pin DIGITS, --pin - or --pin-file FILE");
    return false;
  }
  if (options->driverDir.empty()) options->driverDir = DefaultDriverDirectory();
  if (!options->listModels && !options->listSettings && !options->ddiTable && options->output.empty()) {
    *exitCode = Usage("an output file is needed: -o OUT");
    return false;
  }
  return true;
}

int ListModels(const std::vector<PrinterModel>& models) {
  std::printf("%-6s %-5s %-6s %-14s %s\n", "id", "class", "colour", "description", "name");
  for (const auto& m : models)
    std::printf("%-6u %-5u %-6s %-14s %s\n", m.id, m.printerClass, m.colour ? "colour" : "mono", Shown(m.dataFile).c_str(),
                Shown(m.name).c_str());
  return 0;
}

// The table the driver handed over, in its order.
int DdiTable(const DriverHost& host) {
  const DRVENABLEDATA& table = host.table();
  std::printf("DrvEnableDriver: %u entries\n  #  index  function\n", table.c);
  for (ULONG i = 0; i < table.c; ++i) {
    const char* name = XlpDdiName(table.pdrvfn[i].iFunc);
    std::printf("%3u  %5u  %s\n", i + 1, table.pdrvfn[i].iFunc, name != nullptr ? name : "(unknown index)");
  }
  return 0;
}

bool ReadJob(const Options& options, JobDescription* job, std::string* error) {
  if (options.jobFile.empty()) return ParseJobDescription(SampleJobText(), "sample", "", job, error);
  const std::string& path = options.jobFile;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = "cannot read the job file " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = "the job file " + path + " is a directory";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the job file " + path;
    return false;
  }
  // A job description is written by hand; anything this large is not one. Read at most one byte
  // past the limit, whatever the file claims (a device or FIFO has no size to trust).
  constexpr std::size_t kMaxJobBytes = 16 * 1024 * 1024;
  std::string text;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxJobBytes) {
      *error = "the job file " + path + " is not a job description (over 16 MB)";
      return false;
    }
  }
  if (in.bad()) {
    *error = "cannot read the job file " + path;
    return false;
  }
  const std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.find_last_of('/'));
  return ParseJobOutline(std::move(text), path, dir, job, error);
}

// The PIN from a file or standard input: one line of digits, read into a buffer that is wiped;
// no message repeats what the file holds.
bool ReadPin(const std::string& from, std::vector<PrintSetting>* settings, std::string* error) {
  const bool standardInput = from == "-";
  const std::string named = standardInput ? std::string("--pin -") : "--pin-file " + from;
  const int fd = standardInput ? STDIN_FILENO : open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = named + ": cannot read it: " + std::strerror(errno);
    return false;
  }
  char buffer[64];
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = named + ": cannot read it: " + std::strerror(errno);
      if (!standardInput) close(fd);
      WipeBytes(buffer, sizeof buffer);
      return false;
    }
    if (n == 0 || got + static_cast<std::size_t>(n) >= sizeof buffer) {
      got += static_cast<std::size_t>(n);
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  if (!standardInput) close(fd);
  // One line: its end (LF or CR LF) is not part of the PIN, and nothing may follow it.
  std::size_t length = got;
  if (length > 0 && buffer[length - 1] == '\n') --length;
  if (length > 0 && buffer[length - 1] == '\r') --length;
  const bool oneLine = got < sizeof buffer && std::memchr(buffer, '\n', length) == nullptr;
  const bool taken = oneLine && length != 0;
  if (taken) settings->push_back(PrintSetting{"pin", std::string(buffer, length)});
  WipeBytes(buffer, sizeof buffer);
  if (!taken) {
    *error = named + " (withheld): a PIN is one line of 1 to 7 digits";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int exitCode = 0;
  if (!ParseOptions(argc, argv, &options, &exitCode)) return exitCode;

  // Events the driver logs always reach stderr: they explain failures.
  XlSetEventEcho(true);
  XlSetDebugOutputEcho(options.verbose);
  if (!options.registryFile.empty()) {
    // A file that is not there yet starts an empty registry; one that is there must load, or
    // the run would save over settings it never read.
    struct stat st;
    const bool present = stat(options.registryFile.c_str(), &st) == 0;
    if (present && S_ISDIR(st.st_mode)) return Error("--registry " + options.registryFile + ": is a directory");
    // Saved by replacing it whole: a device or FIFO can be neither read back nor replaced.
    if (present && !S_ISREG(st.st_mode)) return Error("--registry " + options.registryFile + ": is not a regular file");
    if (present && !XlRegistryLoadFile(options.registryFile))
      return Error("--registry " + options.registryFile + ": cannot load it (unreadable, or not a registry file)");
    if (!present && errno != ENOENT)
      return Error("--registry " + options.registryFile + ": " + std::strerror(errno));
    XlRegistrySetBackingFile(options.registryFile);
  }
  std::string error;
  std::vector<PrinterModel> models;
  if (options.listSettings) {
    ListPrintSettings();
    // What the model's driver answers for it: a model or driver directory that is not there is
    // an error, not a shorter list.
    if (!ListPrinterModels(options.driverDir, &models, &error)) return Listed(Error(error));
    const PrinterModel* listed = FindPrinterModel(models, options.model);
    if (listed == nullptr) return Listed(Error("unknown printer model '" + options.model + "' (see --list-models)"));
    DriverHostSetup setup;
    setup.driverDir = options.driverDir;
    setup.printerName = XlUtf16FromUtf8(options.printer);
    setup.dataFile = XlUtf16FromUtf8(listed->dataFile);
    DriverHost host;
    if (!host.Open(setup, &error)) return Listed(Error(error));
    return Listed(ListPrinterCapabilities(host, listed->id));
  }
  if (!ListPrinterModels(options.driverDir, &models, &error)) return Error(error);
  // An add-in the driver directory does not hold would be dropped by the device without a word.
  for (const std::string& addin : options.addins) {
    struct stat st;
    const std::string path = options.driverDir + "/" + addin;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return Error("--addin " + addin + ": the driver directory " + options.driverDir + " holds no such description file");
  }
  if (options.listModels) return Listed(ListModels(models));
  const PrinterModel* model = FindPrinterModel(models, options.model);
  if (model == nullptr && !options.ddiTable) {
    std::string known;
    for (const auto& m : models) known += (known.empty() ? "" : ", ") + std::to_string(m.id);
    return Error("unknown printer model '" + options.model + "' (known: " + (known.empty() ? "none" : known) + "; see --list-models)");
  }

  JobDescription job;
  if (!options.ddiTable && !ReadJob(options, &job, &error)) return Error(error);

  PrintRequest request;
  request.host.driverDir = options.driverDir;
  request.host.printerName = XlUtf16FromUtf8(options.printer);
  request.host.dataFile = model != nullptr ? XlUtf16FromUtf8(model->dataFile) : u"";
  for (const std::string& addin : options.addins) request.host.dependentFiles.push_back(XlUtf16FromUtf8(addin));
  request.host.verbose = options.verbose;
  request.host.availableMemory = options.availableMemory;
  if (options.ddiTable) {
    DriverHost host;
    if (!host.Open(request.host, &error)) return Error(error);
    return Listed(DdiTable(host));
  }
  if (!options.pinFile.empty() && !ReadPin(options.pinFile, &options.settings, &error)) return Error(error);
  // One list of the settings, which forgets the PIN as soon as the driver has it.
  request.settings = std::move(options.settings);
  request.pinHandedOver = [&request] {
    for (auto& s : request.settings) s.Forget();
  };
  request.play.skipRefused = options.skipRefused || options.jobFile.empty();
  request.pageTransform = options.pageTransform;
  // The spooled bytes go to OUT as the driver writes them; a regular OUT takes its new content
  // only once the whole job stands, and keeps what it held after any failure.
  XlOutputFile out;
  if (!out.Open(options.output, &error)) return Error(error);
  // What the driver wrote is checked against the pages it was given before OUT takes it.
  WrittenStreamCheck written;
  request.sink = [&out, &written](const unsigned char* bytes, std::size_t size) {
    written.Take(bytes, size);
    return out.Write(bytes, size, nullptr);
  };
  PrintOutcome outcome;
  if (!PrintJobThroughDriver(request, job, &outcome, &error)) {
    out.Abandon();
    // The driver only sees its write fail; the output's own error says why.
    return Error(out.writeError().empty() ? error : out.writeError());
  }
  if (!outcome.recordedOverlay) {
    const std::string wrong = written.Verdict(outcome.pages);
    if (!wrong.empty()) {
      out.Abandon();
      return Error(wrong + "; nothing was printed");
    }
  }
  if (!out.Commit(&error)) return Error(error);
  // The driver's settings are in the registry file only if every save of it worked; a last save
  // makes the file even when the job changed nothing.
  if (!options.registryFile.empty()) {
    std::string saveError = XlRegistryBackingFileError();
    if (saveError.empty()) XlRegistrySaveFile(options.registryFile, &saveError);
    if (!saveError.empty()) return Error("--registry " + options.registryFile + ": the settings were not saved: " + saveError);
  }
  if (outcome.recordedOverlay) {
    std::fprintf(stderr, "xlprint: the job was recorded as an overlay (%u pages); the printer got no bytes\n", outcome.pages);
  }
  if (outcome.overlayNotRecorded)
    return Error("the driver recorded no overlay: it printed the job (" + std::to_string(outcome.byteCount) + " bytes to " +
                 options.output + ")");
  if (options.verbose || outcome.played.itemsSkipped != 0) {
    std::fprintf(stderr, "xlprint: %u pages, %u items drawn, %u skipped (refused by the driver; -v names them), %llu bytes\n",
                 outcome.pages, outcome.played.itemsDrawn, outcome.played.itemsSkipped, outcome.byteCount);
    if (outcome.played.bands != 0) std::fprintf(stderr, "xlprint: the engine played %u bands\n", outcome.played.bands);
  }
  return 0;
}

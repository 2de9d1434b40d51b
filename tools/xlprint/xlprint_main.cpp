// xlprint: prints a job through the driver. It plays the print subsystem and the graphics
// engine: installs an emulated printer of the chosen model, loads the driver file from the driver
// directory, drives the DDI from a job description (or the built-in sample) and writes the
// spooled bytes to OUT.

#include <cstdio>
#include <cstdlib>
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
#include "tools/xlprint/output_file.h"
#include "tools/xlprint/print_job.h"
#include "tools/xlprint/print_settings.h"
#include "tools/xlprint/sample_job.h"

namespace {

constexpr char kDefaultModel[] = "2048";
constexpr char kUsage[] =
    "usage: xlprint [options] [JOB] -o OUT\n"
    "       xlprint --list-models | --list-settings | --ddi-table\n"
    "  JOB                 job description file (default: the built-in two-page sample)\n"
    "  -o, --output OUT    file that receives the job's bytes\n"
    "  --model ID|NAME     printer model (default 2048)\n"
    "  --printer NAME      name of the emulated printer (default \"xlprint\")\n"
    "  --skip-refused      skip drawing items the driver refuses instead of failing\n"
    "  -v, --verbose       trace the DDI calls, the driver's debug output and notes\n"
    "  --driver-dir DIR    driver directory (default: the build's driver directory)\n"
    "  --registry FILE     keep the registry (per-user settings) in FILE between runs\n"
    "print settings (see --list-settings for the values):\n"
    "  --paper NAME|WxHmm  --orientation portrait|landscape  --copies N  --collate on|off\n"
    "  --duplex off|long|short  --resolution DPI  --color color|mono  --source NAME\n"
    "  --media NAME  --staple off|9..17  --punch off|left|right|top|bottom  --fold on|off\n"
    "  --booklet on|off  --nup N  --user NAME  --job-name NAME  --pin DIGITS  --bin CODE\n"
    "  --perfect-binding on|off  --option-level N  --source-paper SOURCE:PAPER\n";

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
  std::vector<PrintSetting> settings;
};

int Usage(const std::string& why) {
  std::fprintf(stderr, "xlprint: %s\n%s", why.c_str(), kUsage);
  return 2;
}

int Error(const std::string& why) {
  std::fprintf(stderr, "xlprint: %s\n", why.c_str());
  return 1;
}

bool ParseOptions(int argc, char** argv, Options* options, int* exitCode) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *exitCode = Usage(arg + " needs a value");
        return false;
      }
      *out = argv[++i];
      return true;
    };
    if (arg == "--driver-dir") { if (!value(&options->driverDir)) return false; }
    else if (arg == "--registry") { if (!value(&options->registryFile)) return false; }
    else if (arg == "--model") { if (!value(&options->model)) return false; }
    else if (arg == "--printer") { if (!value(&options->printer)) return false; }
    else if (arg == "-o" || arg == "--output") { if (!value(&options->output)) return false; }
    else if (arg == "-v" || arg == "--verbose") options->verbose = true;
    else if (arg == "--skip-refused") options->skipRefused = true;
    else if (arg == "--list-models") options->listModels = true;
    else if (arg == "--list-settings") options->listSettings = true;
    else if (arg == "--ddi-table") options->ddiTable = true;
    else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      *exitCode = 0;
      return false;
    } else if (arg.rfind("--", 0) == 0 && IsPrintSettingName(arg.substr(2))) {
      PrintSetting setting{arg.substr(2), {}};
      if (!value(&setting.value)) return false;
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
    std::printf("%-6u %-5u %-6s %-14s %s\n", m.id, m.printerClass, m.colour ? "colour" : "mono", m.dataFile.c_str(),
                m.name.c_str());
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
  std::ifstream in(options.jobFile, std::ios::binary | std::ios::ate);
  if (!in) {
    *error = "cannot read the job file " + options.jobFile;
    return false;
  }
  // A job description is written by hand; anything this large is not one.
  constexpr std::streamoff kMaxJobBytes = 16 * 1024 * 1024;
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxJobBytes) {
    *error = "the job file " + options.jobFile + " is not a job description (over 16 MB)";
    return false;
  }
  in.seekg(0);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    *error = "cannot read the job file " + options.jobFile;
    return false;
  }
  std::string dir = options.jobFile.find('/') == std::string::npos ? "." : options.jobFile.substr(0, options.jobFile.find_last_of('/'));
  return ParseJobDescription(text.str(), options.jobFile, dir, job, error);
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
    XlRegistryLoadFile(options.registryFile);
    XlRegistrySetBackingFile(options.registryFile);
  }
  if (options.listSettings) return ListPrintSettings();

  std::string error;
  std::vector<PrinterModel> models;
  if (!ListPrinterModels(options.driverDir, &models, &error)) return Error(error);
  if (options.listModels) return ListModels(models);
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
  request.host.verbose = options.verbose;
  if (options.ddiTable) {
    DriverHost host;
    if (!host.Open(request.host, &error)) return Error(error);
    return DdiTable(host);
  }
  request.settings = options.settings;
  request.play.skipRefused = options.skipRefused || options.jobFile.empty();
  PrintOutcome outcome;
  if (!PrintJobThroughDriver(request, job, &outcome, &error)) return Error(error);
  if (!WriteOutputFile(options.output, outcome.bytes, &error)) return Error(error);
  if (options.verbose || outcome.played.itemsSkipped != 0) {
    std::fprintf(stderr, "xlprint: %u pages, %u items drawn, %u skipped (refused by the driver; -v names them), %zu bytes\n",
                 outcome.pages, outcome.played.itemsDrawn, outcome.played.itemsSkipped, outcome.bytes.size());
  }
  return 0;
}

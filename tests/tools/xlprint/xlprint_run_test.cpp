// The command line of xlprint: arguments, models, errors and the output file, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_listing.h"

namespace {

struct XlprintRun {
  int status;
  std::vector<std::string> lines;  // stdout
  std::string errors;              // stderr
};

std::string Scratch(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/xlprint_run_" + std::to_string(getpid()) + "_" + name;
}

XlprintRun RunXlprint(const std::string& arguments) {
  std::string errFile = Scratch("stderr");
  std::string command = std::string(XLPRINT_PATH) + " " + arguments + " 2>" + errFile;
  FILE* pipe = popen(command.c_str(), "r");
  XlprintRun run{-1, {}, {}};
  if (pipe == nullptr) return run;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    run.lines.push_back(text);
  }
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  run.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  std::remove(errFile.c_str());
  return run;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool HasPrefix(const XlprintRun& run, const std::string& prefix) {
  for (const auto& l : run.lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST(Xlprint, ListsTheDriversTable) {
  XlprintRun run = RunXlprint("--ddi-table");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(HasPrefix(run, "DrvEnableDriver: 41 entries"));
  EXPECT_TRUE(HasPrefix(run, "  1      8  DrvDisableDriver"));
  EXPECT_TRUE(HasPrefix(run, " 11      0  DrvEnablePDEV"));
  EXPECT_TRUE(HasPrefix(run, " 41     58  DrvNextBand"));
  int rows = 0;
  for (const auto& l : run.lines)
    if (l.size() > 12 && l.find("  Drv") != std::string::npos) ++rows;
  EXPECT_EQ(rows, 41);
}

TEST(Xlprint, ListsTheModelsOfTheDriverDirectory) {
  XlprintRun run = RunXlprint("--list-models");
  ASSERT_EQ(run.status, 0) << run.errors;
  bool mono = false, colour = false;
  for (const auto& l : run.lines) {
    if (l.rfind("2048 ", 0) == 0) mono = l.find(" 56 ") != std::string::npos && l.find("mono") != std::string::npos;
    if (l.rfind("2081 ", 0) == 0) colour = l.find(" 63 ") != std::string::npos && l.find("colour") != std::string::npos;
  }
  EXPECT_TRUE(mono) << "2048 is a class 56 mono model";
  EXPECT_TRUE(colour) << "2081 is a class 63 colour model";
}

TEST(Xlprint, ListsWhatTheModelAnswersBesideTheSettings) {
  // 2048 is the mono model, 2081 the colour one (as --list-models says).
  const struct {
    const char* model;
    const char* colour;
  } cases[] = {{"2048", "colour no"}, {"2081", "colour yes"}};
  for (const auto& c : cases) {
    XlprintRun run = RunXlprint(std::string("--list-settings --model ") + c.model);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(HasPrefix(run, "--paper")) << "the settings come first";
    EXPECT_TRUE(HasPrefix(run, std::string("model ") + c.model + " answers:"));
    EXPECT_TRUE(HasPrefix(run, "  pages/sheet  1, 2, 4, 6, 8, 9, 16"));
    bool papers = false, colour = false;
    for (const auto& l : run.lines) {
      if (l.rfind("  papers ", 0) == 0) papers = l.find("A4") != std::string::npos;
      if (l.find(c.colour) != std::string::npos) colour = true;
    }
    EXPECT_TRUE(papers) << c.model;
    EXPECT_TRUE(colour) << c.model;
  }
}

// A job xlprint printed, checked to render page by page as it is read.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  if (!bytes.empty()) rendering::ExpectRendersCleanly(bytes, path);
  return bytes;
}

// The main road: the sample through the driver file, written whole to OUT, decoding cleanly.
TEST(Xlprint, PrintsTheSampleThroughTheDriverFile) {
  for (const char* model : {"2048", "Kyrel QL 2081c", "2065"}) {
    SCOPED_TRACE(model);
    const std::string out = Scratch("sample.prn");
    std::remove(out.c_str());
    XlprintRun run = RunXlprint(std::string("--model '") + model + "' -v -o " + out);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("ddi: DrvEnablePDEV -> ok"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("ddi: DrvEndDoc -> ok"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("xlprint: 2 pages"), std::string::npos) << run.errors;
    xlstream::JobView view(ReadBytes(out));
    EXPECT_TRUE(view.ok()) << view.errorText();
    EXPECT_EQ(view.count("BeginPage"), 2u);
    EXPECT_EQ(view.count("EndSession"), 1u);
    // The engine's calls of the sample: blits of every kind, the device-font questions and an
    // application's escape, each made whatever the driver answers.
    for (const char* call : {"ddi: DrvCopyBits", "ddi: DrvStretchBltROP rop 0x8888", "ddi: DrvBitBlt",
                             "ddi: DrvStretchBlt ", "ddi: DrvAlphaBlend", "ddi: DrvTransparentBlt", "ddi: DrvGradientFill",
                             "ddi: DrvQueryFont face", "ddi: DrvQueryFontTree face", "ddi: DrvQueryAdvanceWidths",
                             "ddi: DrvQueryFontData glyph", "ddi: DrvGetGlyphMode", "ddi: DrvEscape QUERYESCSUPPORT 0x3001",
                             "ddi: DrvFontManagement QUERYESCSUPPORT 0x201", "ddi: DrvResetPDEV -> ok",
                             "ddi: DrvTextOut", "ddi: DrvLineTo", "ddi: DrvPaint", "ddi: DrvFillPath", "ddi: DrvStrokePath",
                             "ddi: DrvStrokeAndFillPath"})
      EXPECT_NE(run.errors.find(call), std::string::npos) << call;
    // The vector surface does not hook the parallelogram blit: the driver never sees it, and the
    // slanted image reaches it as the engine's drawing through a blit it hooks.
    EXPECT_EQ(run.errors.find("ddi: DrvPlgBlt"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("ddi: DrvBitBlt (the engine's parallelogram"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("items drawn, 0 skipped"), std::string::npos) << run.errors;
    std::remove(out.c_str());
  }
}

// A first page in either orientation, alone or followed by a page in the other one, prints
// every page whole on every main model, held or not: the device reset before the first page
// carries the document's start to the new device.
TEST(Xlprint, FirstPageInEitherOrientationPrintsEveryPage) {
  const std::string job = Scratch("orientations.job");
  const std::string out = Scratch("orientations.prn");
  const struct {
    const char* pages;
    size_t count;
  } kJobs[] = {
      {"page\nrect 300,300 900,900 fill=solid:black\n", 1},
      {"page orientation=landscape\nrect 300,300 900,900 fill=solid:black\n", 1},
      {"page\nrect 300,300 900,900 fill=solid:black\npage orientation=landscape\nline 0,0 6000,4000 pen=8\n", 2},
      {"page orientation=landscape\nrect 300,300 900,900 fill=solid:black\npage orientation=portrait\nline 0,0 4000,6000\n", 2},
  };
  for (const char* model : {"2048", "2065", "2072", "2081"}) {
    for (const auto& j : kJobs) {
      for (const char* hold : {"off", "on"}) {
        SCOPED_TRACE(std::string(model) + " --hold " + hold + ": " + j.pages);
        std::ofstream(job) << j.pages;
        std::remove(out.c_str());
        const XlprintRun run = RunXlprint(std::string("--model ") + model + " --hold " + hold + " " + job + " -o " + out);
        ASSERT_EQ(run.status, 0) << run.errors;
        xldump::DecodeOptions strict;
        strict.requireCompleteJob = true;
        strict.model = static_cast<uint32_t>(std::stoul(model));
        const xldump::Decoding d = xldump::Decode(ReadBytes(out), strict);
        EXPECT_TRUE(d.ok()) << xldump::FormatErrors(d);
        xlstream::JobView view(ReadBytes(out));
        EXPECT_EQ(view.count("BeginPage"), j.count);
        EXPECT_EQ(view.count("EndPage"), j.count);
      }
    }
  }
  std::remove(job.c_str());
  std::remove(out.c_str());
}

// Through the package's add-ins: the observer is told of every page, in order, and the filter
// puts its comment right after the job's first escape; the job still decodes whole.
TEST(Xlprint, PrintsThroughTheObservingAndTheFilteringAddins) {
  const std::string out = Scratch("addins.prn");
  const std::string temp = Scratch("addin_tmp");
  std::system(("rm -rf '" + temp + "' && mkdir -p '" + temp + "'").c_str());
  XlprintRun run = RunXlprint("--addin PGOBSERV.ZPI --addin PJLCMNT.ZPI --printer 'Desk \"7\"' -o " + out +
                              " ; TMP='" + temp + "' " + XLPRINT_PATH + " --addin PGOBSERV.ZPI -o " + out + ".2");
  ASSERT_EQ(run.status, 0) << run.errors;
  xlstream::JobView view(ReadBytes(out));
  ASSERT_TRUE(view.ok()) << view.errorText();
  EXPECT_EQ(view.count("BeginPage"), 2u);
  ASSERT_GE(view.pjlTexts().size(), 2u);
  // The printer name reaches the comment without its quotes.
  EXPECT_EQ(view.pjlTexts()[0], "@PJL COMMENT printed through the comment add-in for Desk 7");
  EXPECT_EQ(view.pjlTexts()[1].rfind("@PJL JOB", 0), 0u) << view.pjlTexts()[1];

  // The observer alone leaves the job as it is and records the pages it was told of.
  xlstream::JobView plain(ReadBytes(out + ".2"));
  ASSERT_TRUE(plain.ok()) << plain.errorText();
  EXPECT_EQ(plain.pjlTexts().at(0).rfind("@PJL JOB", 0), 0u);
  std::ifstream log(temp + "/xlprint-" + std::to_string(geteuid()) + "/PAGEOBSERVER.LOG");
  std::vector<std::string> events;
  for (std::string line; std::getline(log, line);) events.push_back(line);
  const std::vector<std::string> expected = {"SetHost", "OnEnablePDEV", "OnStartDoc job=1", "OnStartPage",
                                             "OnSendPage page=1", "SetHost", "OnEnablePDEV", "OnResetPDEV",
                                             "OnStartPage", "OnSendPage page=2", "OnEndDoc pages=2 flags=0"};
  EXPECT_EQ(events, expected);
  std::system(("rm -rf '" + temp + "'").c_str());
  std::remove(out.c_str());
  std::remove((out + ".2").c_str());
}

// Through the package's DDI filter module: every call the device gets passes the module, which
// hands it on to the driver, so the job is the one printed without it.
TEST(Xlprint, PrintsThroughTheDdiFilterModule) {
  const std::string out = Scratch("filtered.prn");
  const std::string temp = Scratch("filter_tmp");
  std::system(("rm -rf '" + temp + "' && mkdir -p '" + temp + "'").c_str());
  XlprintRun run = RunXlprint("-o " + out + ".plain ; TMP='" + temp + "' " + XLPRINT_PATH + " --ddi-filter on -o " + out);
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::vector<uint8_t> filtered = ReadBytes(out);
  xlstream::JobView view(filtered);
  ASSERT_TRUE(view.ok()) << view.errorText();
  EXPECT_EQ(view.count("BeginPage"), 2u);
  EXPECT_EQ(filtered, ReadBytes(out + ".plain"));
  std::ifstream log(temp + "/xlprint-" + std::to_string(geteuid()) + "/DDIFILTER.LOG");
  std::vector<std::string> calls;
  for (std::string line; std::getline(log, line);) calls.push_back(line);
  auto count = [&](const std::string& name) { return std::count(calls.begin(), calls.end(), name); };
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "DrvEnablePDEV");
  EXPECT_EQ(count("DrvStartDoc"), 1);
  EXPECT_EQ(count("DrvSendPage"), 2);
  EXPECT_EQ(count("DrvEndDoc"), 1);
  EXPECT_EQ(count("DrvResetPDEV"), 1);
  // Two devices (the sample resets once), each enabled, completed and disabled through the module.
  for (const char* name : {"DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface", "DrvDisablePDEV"})
    EXPECT_EQ(count(name), 2) << name;
  EXPECT_GT(count("DrvTextOut"), 0);
  EXPECT_GT(count("DrvBitBlt"), 0);
  std::system(("rm -rf '" + temp + "'").c_str());
  std::remove(out.c_str());
  std::remove((out + ".plain").c_str());
}

TEST(Xlprint, DialogSettingsAreRefusedOrApplied) {
  const std::string out = Scratch("settings.prn");
  XlprintRun run = RunXlprint("--model 2081 --color color --orientation landscape --copies 2 --resolution 600 -o " + out);
  ASSERT_EQ(run.status, 0) << run.errors;
  xlstream::JobView view(ReadBytes(out));
  ASSERT_TRUE(view.ok()) << view.errorText();
  for (const auto* page : view.all("BeginPage"))
    EXPECT_EQ(xlstream::AttrEnum(*page, "Orientation").value_or(""), "eLandscapeOrientation");
  for (const auto* page : view.all("EndPage")) EXPECT_EQ(xlstream::AttrInt(*page, "PageCopies").value_or(0), 2);
  std::remove(out.c_str());

  for (const auto& [duplex, binding] : {std::pair<std::string, std::string>{"long", "LONGEDGE"}, {"short", "SHORTEDGE"}}) {
    run = RunXlprint("--duplex " + duplex + " -o " + out);
    ASSERT_EQ(run.status, 0) << run.errors;
    xlstream::JobView sided(ReadBytes(out));
    ASSERT_TRUE(sided.ok()) << sided.errorText();
    EXPECT_EQ(sided.pjlSet("DUPLEX").value_or(""), "ON") << duplex;
    EXPECT_EQ(sided.pjlSet("BINDING").value_or(""), binding) << duplex;
    std::remove(out.c_str());
  }
  // A named source reaches the page's media source; a wrong one lists the model's sources.
  run = RunXlprint("--model 2048 --source 'Cassette 1' -o " + out);
  ASSERT_EQ(run.status, 0) << run.errors;
  {
    xlstream::JobView fed(ReadBytes(out));
    ASSERT_TRUE(fed.ok()) << fed.errorText();
    ASSERT_NE(fed.first("BeginPage"), nullptr);
    EXPECT_EQ(xlstream::AttrEnum(*fed.first("BeginPage"), "MediaSource").value_or(""), "eUpperCassette");
  }
  std::remove(out.c_str());
  run = RunXlprint("--model 2048 --source 'Tray 9' -o " + out);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("the model's sources are Auto select, MP tray, Cassette 1"), std::string::npos) << run.errors;

  // A booklet is printed on both sides.
  run = RunXlprint("--model 2048 --booklet on -o " + out);
  ASSERT_EQ(run.status, 0) << run.errors;
  {
    xlstream::JobView booklet(ReadBytes(out));
    ASSERT_TRUE(booklet.ok()) << booklet.errorText();
    EXPECT_EQ(booklet.pjlSet("DUPLEX").value_or(""), "ON");
  }
  std::remove(out.c_str());

  // Finishing and layout settings the devmode takes for the models that have them.
  for (const char* accepted : {"--model 2065 --punch left", "--model 2065 --fold on", "--model 2065 --staple 9",
                               "--model 2081 --nup 16", "--model 2048 --nup 4", "--model 2048 --nup 1", "--user alice"}) {
    run = RunXlprint(std::string(accepted) + " -o " + out);
    EXPECT_EQ(run.status, 0) << accepted << "\n" << run.errors;
    EXPECT_TRUE(xlstream::JobView(ReadBytes(out)).ok()) << accepted;
    std::remove(out.c_str());
  }

  // Secure print: the PIN goes to the driver in its escape; no trace or message repeats it.
  for (const char* model : {"2048", "2065"}) {
    run = RunXlprint(std::string("--model ") + model + " --pin 7461 -v -o " + out);
    EXPECT_EQ(run.errors.find("7461"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("ddi: DrvEscape 0x3001 secure-print identity (PIN withheld) -> ok"), std::string::npos)
        << run.errors;
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(xlstream::JobView(ReadBytes(out)).ok()) << model;
    std::remove(out.c_str());
  }
  run = RunXlprint("--pin 74x1 -o " + out);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("--pin (withheld): a PIN is 1 to 7 digits"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("74x1"), std::string::npos) << run.errors;
  EXPECT_FALSE(Exists(out));
}

// Every refusal exits non-zero, names its cause and leaves nothing at OUT.
TEST(Xlprint, RefusesBadArgumentsWithAClearMessageAndNoOutput) {
  const std::string out = Scratch("refused.prn");
  const std::string badJob = Scratch("bad.job");
  {
    std::ofstream job(badJob);
    job << "page\ncircle 10,10 r=5\n";
  }
  const std::string gamutJob = Scratch("gamut.job");
  {
    std::ofstream job(gamutJob);
    job << "page\ngamut file=builtin:gradient\n";
  }
  const std::string hugeJob = Scratch("huge.job");
  {
    std::ofstream job(hugeJob);
  }
  ASSERT_EQ(truncate(hugeJob.c_str(), 17 * 1024 * 1024), 0);
  std::string seventeenFaxes;
  for (int i = 0; i < 17; ++i) seventeenFaxes += " --fax 03000000" + std::string(i < 10 ? "0" : "") + std::to_string(i);
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"--no-such-option -o " + out, 2, "unknown option --no-such-option"},
      {"", 2, "an output file is needed"},
      {"--model 9999 -o " + out, 1, "unknown printer model '9999'"},
      {"/nonexistent/job.txt -o " + out, 1, "cannot read the job file /nonexistent/job.txt"},
      {badJob + " -o " + out, 1, ":2: unknown item 'circle'"},
      {hugeJob + " -o " + out, 1, "is not a job description (over 16 MB)"},
      {"--model 2048 -o /nonexistent/dir/out.prn", 1, "cannot create a file beside /nonexistent/dir/out.prn"},
      {"--driver-dir /nonexistent/dir -o " + out, 1, "cannot read the driver directory /nonexistent/dir"},
      {"--copies many -o " + out, 1, "--copies"},
      {"--model 2048 --color color -o " + out, 1, "--color"},
      {"--model 2081 --punch left -o " + out, 1, "--punch left: this model has no finisher unit to punch with"},
      {"--model 2065 --punch middle -o " + out, 1, "expected off, left, right, top or bottom"},
      {"--model 2048 --fold on -o " + out, 1, "--fold on: this model does not fold"},
      {"--model 2048 --staple 9 -o " + out, 1, "--staple 9: this model does not staple"},
      {"--model 2048 --nup 8 -o " + out, 1, "--nup 8: the model prints 1, 2, 4, 6, 9, 16 pages per sheet"},
      {"--booklet maybe -o " + out, 1, "--booklet maybe: expected on or off"},
      {"--bin upper -o " + out, 1, "--bin upper: expected an output bin code"},
      {"--option-level 9 -o " + out, 1, "--option-level 9: expected 0 to 7"},
      {"--source-paper 7 -o " + out, 1, "--source-paper 7: expected SOURCE:PAPER"},
      {"--module-setting Sec4Field2=1 -o " + out, 1, "a field name of the module's settings block"},
      {"--module-setting Refine=on -o " + out, 1, "the value is not a whole number"},
      {"--device-option AccountIdText=1 -o " + out, 1, "a field name of the module's device options"},
      {"--user '' -o " + out, 1, "a user name is 1 to 32 characters"},
      // Device colour management: a monochrome device does not offer it, a profile is a bare
      // name of the colour folder, and a gamut check needs it.
      {"--model 2048 --app-icm on -o " + out, 1, "the device does not manage colours itself"},
      {"--model 2081 --app-icm ../KYN808B.icc -o " + out, 1, "the bare file name of a profile in the colour folder"},
      {"--model 2081 --app-icm NOSUCH.ICC -o " + out, 1, "no colour transform to the profile 'NOSUCH.ICC'"},
      {"--model 2081 " + gamutJob + " -o " + out, 1, "a gamut check needs the device's colour management"},
      {"--model 2081 --icm-table 4 -o " + out, 1, "--icm-table 4: expected a table 0 to 3"},
      {"--user " + std::string(33, 'u') + " -o " + out, 1, "a user name is 1 to 32 characters"},
      // Names the system takes for a device or for another file are refused before anything prints.
      {"--overlay-record CON -o " + out, 1, "--overlay-record CON: an overlay name is not a device name"},
      {"--overlay-record con.txt -o " + out, 1, "--overlay-record con.txt: an overlay name is not a device name"},
      {"--overlay-use LPT1 -o " + out, 1, "--overlay-use LPT1: an overlay name is not a device name"},
      {"--form " + std::string(65, 'f') + " -o " + out, 1, "a form name is 1 to 64 characters"},
      {"--overlay-record x. -o " + out, 1, "--overlay-record x.: an overlay name does not end in a dot or a blank"},
      {"--overlay-record 'a ' -o " + out, 1, "--overlay-record a : an overlay name does not end in a dot or a blank"},
      {seventeenFaxes + " -o " + out, 1, "--fax 0300000016: a fax goes to at most 16 recipients"},
      // Numbers: beyond 64 bits, out of range rather than no number, and a long value cut short.
      {"--available-memory 18446744073709551616 -o " + out, 2, "more bytes than a 64-bit count holds"},
      {"--module-setting Refine=1234567890 -o " + out, 1, "the value is out of range"},
      {"--job-name " + std::string(100000, 'j') + " -o " + out, 1,
       "--job-name " + std::string(80, 'j') + "... (100000 bytes): a job name is 1 to 33 bytes"},
      // Values that would be taken without a word are refused with one.
      {"--list-settings --model 9999", 1, "unknown printer model '9999'"},
      {"--list-settings --driver-dir /nonexistent/dir", 1, "cannot read the driver directory /nonexistent/dir"},
      {"--addin NOSUCH.ZPI -o " + out, 1, "--addin NOSUCH.ZPI: the driver directory"},
      {"--band-rows 64 -o " + out, 1, "--band-rows 64: only the raster path (--raster MODE) takes it"},
      {"--registry '' -o " + out, 2, "--registry: no file named"},
      // Render modes: a depth after the comma or none, and modes no renderer draws on the model
      // (refused by the driver as invalid, not as a lack of memory).
      {"--raster 256, -o " + out, 1, "--raster 256,: the only other depth is 24"},
      {"--raster 256,8 -o " + out, 1, "the only other depth is 24"},
      {"--raster 1 -o " + out, 1, "the driver has no renderer for --raster 1 on this model (DrvEnableSurface failed: error 87"},
      {"--raster 255 -o " + out, 1, "the driver has no renderer for --raster 255 on this model"},
      {"--model 2081 --raster 1025,24 -o " + out, 1, "the driver has no renderer for --raster 1025,24 on this model"},
  };
  for (const auto& c : cases) {
    std::remove(out.c_str());
    XlprintRun run = RunXlprint(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.arguments << "\n" << run.errors;
    EXPECT_FALSE(Exists(out)) << c.arguments;
  }
  std::remove(badJob.c_str());
  std::remove(gamutJob.c_str());
  std::remove(hugeJob.c_str());
}

// A machine reporting less free memory than the mode module alone needs: the raster path bands
// the page and prints (it looped for ever).
TEST(Xlprint, RasterPathOnLittleMemoryPrints) {
  const std::string out = Scratch("little_memory.prn");
  for (const std::string& arguments : {std::string("--model 2048 --raster 256 --available-memory 33554432"),
                                       std::string("--model 2081 --raster 256,24 --available-memory 1048576")}) {
    std::remove(out.c_str());
    XlprintRun run = RunXlprint(arguments + " -o " + out);
    EXPECT_EQ(run.status, 0) << arguments << "\n" << run.errors;
    xlstream::JobView view(ReadBytes(out));
    EXPECT_TRUE(view.ok()) << arguments << ": " << view.errorText();
    EXPECT_EQ(view.count("BeginPage"), 2u) << arguments;
  }
  std::remove(out.c_str());
}

// A shell command line around xlprint (pipes, redirections); its exit status and stderr.
XlprintRun RunShell(const std::string& command) {
  const std::string errFile = Scratch("shell_stderr");
  const int status = std::system(("( " + command + " ) 2>" + errFile).c_str());
  XlprintRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, {}};
  std::ifstream err(errFile);
  run.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  std::remove(errFile.c_str());
  return run;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class XlprintOutput : public testing::Test {
 protected:
  void SetUp() override {
    dir = Scratch("out_dir");
    std::system(("rm -rf " + Quoted(dir) + " && mkdir -p " + Quoted(dir)).c_str());
    std::ofstream(dir + "/one.job") << "page\nline 600,600 1200,1200 pen=4\n";
    // Fails on its page, after OUT is open: the image it names is not there.
    std::ofstream(dir + "/fails.job") << "page\nline 600,600 1200,1200\nimage file=missing.png 0,0\n";
  }
  void TearDown() override { std::system(("rm -rf " + Quoted(dir)).c_str()); }
  std::string Xlprint(const std::string& arguments) { return std::string(XLPRINT_PATH) + " " + arguments; }
  bool Decodes(const std::string& path) {
    xlstream::JobView view(ReadBytes(path));
    EXPECT_TRUE(view.ok()) << path << ": " << view.errorText();
    return view.ok() && view.count("BeginPage") == 1;
  }
  bool NoTemporaryLeft() {
    return RunShell("ls " + Quoted(dir) + " | grep -q part && exit 1 || exit 0").status == 0;
  }
  std::string dir;
};

// Standard output, by "-" or by its name through a pipe or into a file: written where it
// stands, as a stream.
TEST_F(XlprintOutput, StandardOutputTakesTheJobByDashOrByName) {
  const std::string job = Quoted(dir + "/one.job");
  const std::string got = Quoted(dir + "/got.prn");
  for (const std::string& command : {Xlprint(job + " -o - | cat > " + got), Xlprint(job + " -o /dev/stdout | cat > " + got),
                                     Xlprint(job + " -o /dev/stdout > " + got), Xlprint(job + " -o - > " + got)}) {
    SCOPED_TRACE(command);
    std::remove((dir + "/got.prn").c_str());
    const XlprintRun run = RunShell(command);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(Decodes(dir + "/got.prn"));
  }
  const XlprintRun full = RunShell(Xlprint(job + " -o /dev/full"));
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.errors.find("xlprint: cannot write /dev/full: No space left on device"), std::string::npos) << full.errors;
}

// A FIFO is written into while its reader reads, and stays a FIFO.
TEST_F(XlprintOutput, FifoIsWrittenStraightToItsReader) {
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const XlprintRun run = RunShell("cat " + Quoted(fifo) + " > " + Quoted(dir + "/read.prn") + " & " +
                                  Xlprint(Quoted(dir + "/one.job") + " -o " + Quoted(fifo)) + "; status=$?; wait; exit $status");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(Decodes(dir + "/read.prn"));
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A regular OUT is replaced whole, keeping its mode, through a link to it too; after a failure
// it holds what it held before and nothing is left beside it.
TEST_F(XlprintOutput, RegularOutIsReplacedWholeOrKept) {
  const std::string out = dir + "/job.prn";
  std::ofstream(out) << "previous";
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  ASSERT_EQ(symlink("job.prn", (dir + "/link.prn").c_str()), 0);

  XlprintRun run = RunShell(Xlprint(Quoted(dir + "/fails.job") + " -o " + Quoted(dir + "/link.prn")));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("missing.png"), std::string::npos) << run.errors;
  std::ifstream kept(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "previous");
  EXPECT_TRUE(NoTemporaryLeft());

  run = RunShell(Xlprint(Quoted(dir + "/one.job") + " -o " + Quoted(dir + "/link.prn")));
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(Decodes(out));
  struct stat st;
  ASSERT_EQ(lstat((dir + "/link.prn").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(NoTemporaryLeft());

  run = RunShell(Xlprint(Quoted(dir + "/one.job") + " -o " + Quoted(dir)));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("cannot write " + dir + ": Is a directory"), std::string::npos) << run.errors;
}

// The PIN from a file or standard input reaches the driver as one from the command line does;
// no message shows it, whichever way it came or failed.
TEST_F(XlprintOutput, PinFromAFileOrStandardInput) {
  std::ofstream(dir + "/pin") << "7461\n";
  std::ofstream(dir + "/pin-crlf") << "7461\r\n";
  std::ofstream(dir + "/pin-two-lines") << "7461\n9999\n";
  std::ofstream(dir + "/pin-letters") << "74x1";
  const std::string out = Quoted(dir + "/pin.prn");
  const struct {
    std::string command;
    int status;
    std::string message;
  } cases[] = {
      {Xlprint("--pin-file " + Quoted(dir + "/pin") + " -v -o " + out), 0, "secure-print identity (PIN withheld) -> ok"},
      {Xlprint("--pin-file " + Quoted(dir + "/pin-crlf") + " -v -o " + out), 0, "secure-print identity (PIN withheld) -> ok"},
      {"printf 7461 | " + Xlprint("--pin - -v -o " + out), 0, "secure-print identity (PIN withheld) -> ok"},
      {Xlprint("--pin-file " + Quoted(dir + "/pin-two-lines") + " -o " + out), 1, "(withheld): a PIN is one line of 1 to 7 digits"},
      {Xlprint("--pin-file " + Quoted(dir + "/pin-letters") + " -o " + out), 1, "--pin (withheld): a PIN is 1 to 7 digits"},
      {Xlprint("--pin-file " + Quoted(dir + "/none") + " -o " + out), 1, "cannot read it: No such file or directory"},
      {Xlprint("--pin 7461 --pin-file " + Quoted(dir + "/pin") + " -o " + out), 2, "one PIN at most"},
      // A negative number is a value, not a forgotten one: refused as a PIN, never shown.
      {Xlprint("--pin -7461 -o " + out), 1, "--pin (withheld): a PIN is 1 to 7 digits"},
      {Xlprint("--pin --copies 2 -o " + out), 2, "--pin needs a value before the option (withheld)"},
      // An unset variable for the file's name must not print the job without its PIN.
      {Xlprint("--pin-file '' -o " + out), 1, "--pin-file: no file named (the job is not printed without its PIN)"},
      {Xlprint("--pin '' -o " + out), 1, "--pin (withheld): a PIN is 1 to 7 digits"},
      {"printf '\\n' | " + Xlprint("--pin - -o " + out), 1, "--pin - (withheld): a PIN is one line of 1 to 7 digits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::remove((dir + "/pin.prn").c_str());
    const XlprintRun run = RunShell(c.command);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    for (const char* secret : {"7461", "9999", "74x1"}) EXPECT_EQ(run.errors.find(secret), std::string::npos) << run.errors;
    if (c.status != 0) {
      EXPECT_FALSE(std::ifstream(dir + "/pin.prn").good());
    } else {
      const std::vector<uint8_t> bytes = ReadBytes(dir + "/pin.prn");
      EXPECT_TRUE(xlstream::JobView(bytes).ok());
      // The printer gets the PIN in the job header.
      EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("7461"), std::string::npos);
    }
  }
}

// Messages name what went wrong, with outside text shown escaped on one line.
TEST_F(XlprintOutput, MessagesSayWhatIsWrongAndShowOutsideTextEscaped) {
  std::ofstream(dir + "/bad.job") << "page\nci\x1b[2Jrcle 1,1\n";
  std::ofstream(dir + "/text.job") << "page\ntext 600,600 \"one\x1b]0;title\x07two\xc2\x9b\"\n";
  std::ofstream(dir + "/registry") << "not a registry\n";
  const std::string out = Quoted(dir + "/m.prn");
  const struct {
    std::string command;
    int status;
    std::string message;
  } cases[] = {
      {Xlprint(Quoted(dir) + " -o " + out), 1, "xlprint: the job file " + dir + " is a directory\n"},
      {Xlprint(Quoted(dir + "/bad.job") + " -o " + out), 1, "bad.job:2: unknown item 'ci\\x1b[2Jrcle'"},
      {Xlprint("--copies \"$(printf '1\\n2')\" -o " + out), 1, "xlprint: --copies 1\\n2: the model prints 1 to"},
      {Xlprint(Quoted(dir + "/text.job") + " -v -o " + out), 0, "ddi: DrvTextOut \"one\\x1b]0;title\\x07two\\u009b\" -> ok\n"},
      {Xlprint("--model -o " + out), 2, "xlprint: --model needs a value before the option -o\n"},
      {Xlprint("--paper -v -o " + out), 2, "xlprint: --paper needs a value before the option -v\n"},
      {Xlprint("--registry " + Quoted(dir + "/registry") + " -o " + out), 1, "cannot load it (unreadable, or not a registry file)"},
      {Xlprint("--registry " + Quoted(dir) + " -o " + out), 1, "is a directory"},
      {Xlprint("--paper 0x5mm -o " + out), 1, "a custom size is WxHmm in millimetres, to a tenth (210x297mm, 297x431.8mm); the model takes custom sizes from 70x148mm to"},
      {Xlprint("--paper 100.5x200mm -o " + out), 0, ""},
      {Xlprint("--paper 100.55x200mm -o " + out), 1, "a custom size is WxHmm in millimetres, to a tenth"},
      {Xlprint("--paper A9 -o " + out), 1, "or WxHmm: custom sizes from 70x148mm to"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const XlprintRun run = RunShell(c.command);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find('\x1b'), std::string::npos);
  }
  // A registry file not there yet is no fault: the run starts with an empty registry.
  const XlprintRun made = RunShell(Xlprint("--registry " + Quoted(dir + "/new-registry") + " -o " + out));
  EXPECT_EQ(made.status, 0) << made.errors;
}

// A listing that does not all reach standard output is a failure.
TEST_F(XlprintOutput, ListingsFailOnAFullStandardOutput) {
  for (const char* listing : {"--list-models", "--list-settings", "--ddi-table", "--help"}) {
    SCOPED_TRACE(listing);
    const XlprintRun run = RunShell(Xlprint(std::string(listing) + " > /dev/full"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("xlprint: cannot write standard output: No space left on device"), std::string::npos) << run.errors;
    EXPECT_EQ(RunShell(Xlprint(std::string(listing) + " > /dev/null")).status, 0);
  }
}

// Ten users record an overlay of one name at once: the job file is held without sharing while
// it is written, so one recording wins, every other is told it failed, and the file left is
// the winner's whole job file.
TEST_F(XlprintOutput, ConcurrentRecordingsOfOneNameLeaveOneWinner) {
  const std::string temp = dir + "/tmp";
  std::string command = "mkdir -p " + Quoted(temp) + ";";
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    command += " ( TMP=" + Quoted(temp) + " " + Xlprint(Quoted(dir + "/one.job") + " --overlay-record race -o " +
               Quoted(dir + "/out" + n)) + " 2>" + Quoted(dir + "/err" + n) + "; echo $? > " + Quoted(dir + "/rc" + n) + " ) &";
  }
  RunShell(command + " wait");
  int recorded = 0;
  for (int i = 0; i < 10; ++i) {
    std::ifstream err(dir + "/err" + std::to_string(i)), rc(dir + "/rc" + std::to_string(i));
    const std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    int status = -1;
    rc >> status;
    const bool won = errors.find("the job was recorded as an overlay") != std::string::npos;
    recorded += won ? 1 : 0;
    EXPECT_EQ(status == 0, won) << i << ": " << errors;
  }
  EXPECT_EQ(recorded, 1);
  const std::vector<uint8_t> file = ReadBytes(temp + "/JobFiles/race");
  ASSERT_GT(file.size(), 517u);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 14), std::string("Kyrel\0", 6));
}

// A clip of N rectangles scattered over the page, then M filled rectangles: the driver sends the
// clip once, one subpath a rectangle, so the stream grows with N + M, never with N x M.
TEST_F(XlprintOutput, AClipIsSentOnceAndTheStreamGrowsWithClipsPlusItems) {
  constexpr int kCell = 90, kColumns = 48, kRows = 60;  // dots; the rectangles fall in distinct cells
  auto job = [](int clips, int items) {
    std::string text = clips > 0 ? "page\nclip" : "page";
    std::uint32_t state = 5;
    auto next = [&state](int n) {
      state = state * 1664525u + 1013904223u;
      return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
    };
    std::vector<int> cells(kColumns * kRows);
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) cells[i] = i;
    for (int i = static_cast<int>(cells.size()) - 1; i > 0; --i) std::swap(cells[i], cells[next(i + 1)]);
    for (int i = 0; i < clips; ++i) {
      const int x = 300 + cells[i] % kColumns * kCell, y = 300 + cells[i] / kColumns * kCell;
      text += " rect=" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + 20 + next(60)) + "," +
              std::to_string(y + 20 + next(60));
    }
    text += "\n";
    for (int i = 0; i < items; ++i) {
      const int x = 300 + next(4200), y = 300 + next(5400);
      text += "rect " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + 200) + "," +
              std::to_string(y + 200) + " fill=solid:black\n";
    }
    return text;
  };
  struct Printed {
    long long bytes = 0;
    std::size_t clipsSent = 0, subpaths = 0;
  };
  auto print = [&](int clips, int items) {
    const std::string path = dir + "/clip.job", out = dir + "/clip.prn";
    std::ofstream(path) << job(clips, items);
    const XlprintRun run = RunShell(Xlprint("--model 2048 " + Quoted(path) + " -o " + Quoted(out)));
    EXPECT_EQ(run.status, 0) << run.errors;
    xlstream::JobView view(ReadBytes(out));
    EXPECT_TRUE(view.ok()) << view.errorText();
    return Printed{static_cast<long long>(ReadBytes(out).size()), view.count("SetClipReplace"), view.count("CloseSubPath")};
  };
  constexpr long long kMostBytesPerClipRectangle = 40;
  const int clipCounts[] = {0, 200, 800}, itemCounts[] = {1, 200, 800};
  // Without a clip, what each number of items costs.
  std::vector<long long> unclipped;
  for (int items : itemCounts) unclipped.push_back(print(0, items).bytes);
  for (int clips : clipCounts) {
    const Printed first = print(clips, itemCounts[0]);
    EXPECT_LE(first.bytes - unclipped[0], kMostBytesPerClipRectangle * clips) << clips << " clip rectangles";
    for (std::size_t i = 1; i < std::size(itemCounts); ++i) {
      const int items = itemCounts[i];
      SCOPED_TRACE(std::to_string(clips) + " clip rectangles, " + std::to_string(items) + " items");
      const Printed both = print(clips, items);
      EXPECT_EQ(both.clipsSent, clips > 0 ? 1u : 0u);
      // Items drawn through the clip cost no more than without it: the clip is not sent again.
      EXPECT_LE(both.bytes - first.bytes, unclipped[i] - unclipped[0]);
      EXPECT_LE(both.subpaths, static_cast<std::size_t>(clips + items));
    }
  }
}

// The font cache changes when glyphs are made, never what they are: the driver writes the same
// stream with the cache as without it (these models' streams carry no clock).
TEST_F(XlprintOutput, StreamsAreTheSameWithAndWithoutTheGlyphCache) {
  std::string text = "document \"glyphs\"\n";
  const char* const faces[] = {"\"Liberation Sans\"", "\"Times New Roman\" bold=yes", "\"Courier New\" italic=yes", "Helvetica"};
  for (int page = 0; page < 3; ++page) {
    text += "page\n";
    for (int line = 0; line < 24; ++line)
      text += "text 600," + std::to_string(600 + line * 220) + " font=" + faces[line % 4] + " size=" +
              std::to_string(6 + (line * 7 + page) % 30) + " \"Line " + std::to_string(line) +
              ": Quartz jovial, waltz & fjord -- 0123456789 \u00e9\u00fc\"\n";
  }
  std::ofstream(dir + "/glyphs.job") << text;
  const struct {
    std::string name, arguments;
  } jobs[] = {{"sample", ""}, {"sample 2048", "--model 2048"}, {"text", "--model 2048 " + Quoted(dir + "/glyphs.job")}};
  for (const auto& j : jobs) {
    SCOPED_TRACE(j.name);
    const std::string cached = dir + "/cached.prn", plain = dir + "/plain.prn";
    const XlprintRun a = RunShell(Xlprint(j.arguments + " -o " + Quoted(cached)));
    const XlprintRun b = RunShell("XL_GLYPH_CACHE=0 " + Xlprint(j.arguments + " -o " + Quoted(plain)));
    ASSERT_EQ(a.status, 0) << a.errors;
    ASSERT_EQ(b.status, 0) << b.errors;
    const std::vector<uint8_t> withCache = ReadBytes(cached), without = ReadBytes(plain);
    EXPECT_GT(withCache.size(), 1000u);
    EXPECT_TRUE(withCache == without) << withCache.size() << " bytes against " << without.size();
  }
}

}  // namespace

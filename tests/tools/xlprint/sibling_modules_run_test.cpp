// Jobs that reach the driver's sibling modules and service objects, printed with xlprint as a
// user prints them and read back with the job decoder: the job-extension module's line in every
// job header, the fax job header of a job sent as a fax, and a job held in the temporary work
// file until it ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"

namespace {

std::string Scratch(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/xlprint_sibling_" + std::to_string(getpid()) + "_" + name;
}

// Runs xlprint with the arguments (already quoted for the shell); the exit status.
int RunXlprint(const std::string& arguments) {
  const std::string command = std::string(XLPRINT_PATH) + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A job xlprint printed, checked to render page by page as it is read.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  if (!bytes.empty()) rendering::ExpectRendersCleanly(bytes, path);
  return bytes;
}

std::vector<std::string> LinesStartingWith(const xlstream::JobView& view, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& text : view.pjlTexts())
    if (text.rfind(prefix, 0) == 0) found.push_back(text);
  return found;
}

TEST(XlprintSiblingModules, EveryJobCarriesTheJobExtensionLineSanitised) {
  const std::string out = Scratch("jobext.prn");
  ASSERT_EQ(RunXlprint("--user 'al\"ice' --printer 'Floor \"3\"' -o " + out), 0);
  xlstream::JobView view(ReadBytes(out));
  ASSERT_TRUE(view.ok()) << view.errorText();
  const auto lines = LinesStartingWith(view, "@PJL COMMENT KYRELJOBEXT ");
  ASSERT_EQ(lines.size(), 1u);
  // The owner and the queue come from outside: the quotes are gone.
  EXPECT_NE(lines[0].find(" OWNER=alice QUEUE=Floor 3"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" JOB="), std::string::npos) << lines[0];
  std::remove(out.c_str());
}

TEST(XlprintSiblingModules, AFaxJobCarriesTheFaxJobHeader) {
  const std::string out = Scratch("fax.prn");
  ASSERT_EQ(RunXlprint("--fax '0301234567,Accounts \"desk\"' --fax 0409876543 -o " + out), 0);
  xlstream::JobView view(ReadBytes(out));
  ASSERT_TRUE(view.ok()) << view.errorText();
  EXPECT_EQ(view.ticket("FAXLANGUAGE").value_or(""), "\"KYRFAX\"");
  EXPECT_EQ(view.ticket("FAXVERSION").value_or(""), "2.0");
  EXPECT_EQ(view.ticket("FAXRESOLUTION").value_or(""), "200");
  EXPECT_EQ(view.ticket("FAXCOVER").value_or(""), "OFF");
  EXPECT_EQ(view.ticket("FAXNUMBER1").value_or(""), "0301234567");
  EXPECT_EQ(view.ticket("FAXNAME1").value_or(""), "\"Accounts desk\"");
  EXPECT_EQ(view.ticket("FAXNUMBER2").value_or(""), "0409876543");
  EXPECT_FALSE(view.ticket("FAXNAME2").has_value()) << "no name was given";
  EXPECT_FALSE(view.ticket("FAXNUMBER3").has_value());
  std::remove(out.c_str());

  // A job printed as usual has no fax header; a number that is not digits is refused.
  ASSERT_EQ(RunXlprint("-o " + out), 0);
  xlstream::JobView plain(ReadBytes(out));
  ASSERT_TRUE(plain.ok()) << plain.errorText();
  EXPECT_FALSE(plain.ticket("FAXLANGUAGE").has_value());
  std::remove(out.c_str());
  EXPECT_NE(RunXlprint("--fax '030 123' -o " + out), 0);

  // The recipients live in a volatile key: a --registry file never holds them, so a run that is
  // killed mid-job leaves none behind.
  const std::string registry = Scratch("fax.reg");
  ASSERT_EQ(RunXlprint("--fax 0301234567 --registry " + registry + " -o " + out), 0);
  std::ifstream saved(registry);
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("XLREG1\n", 0), 0u) << text;
  EXPECT_EQ(text.find("0301234567"), std::string::npos) << text;
  EXPECT_EQ(text.find("FaxJobLanguage]"), std::string::npos) << text;
  std::remove(registry.c_str());
  std::remove(out.c_str());
}

// The bytes xlprint writes to its standard output, with the temporary folder given.
std::string Output(const std::string& temp, const std::string& arguments) {
  const std::string command =
      "TMP=" + temp + " TEMP=" + temp + " " + std::string(XLPRINT_PATH) + " " + arguments + " -o - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string bytes;
  if (pipe == nullptr) return bytes;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, n);
  pclose(pipe);
  return bytes;
}

TEST(XlprintSiblingModules, AHeldJobReachesThePrinterWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  const std::string temp = Scratch("temp");
  fs::create_directories(temp);
  // A whole job, held, is the job as it would have been sent, and leaves no work file behind.
  const std::string held = Output(temp, "--hold on");
  const std::string plain = Output(temp, "--hold off");
  xlstream::JobView heldView(std::vector<uint8_t>(held.begin(), held.end()));
  xlstream::JobView plainView(std::vector<uint8_t>(plain.begin(), plain.end()));
  ASSERT_TRUE(heldView.ok()) << heldView.errorText();
  ASSERT_TRUE(plainView.ok()) << plainView.errorText();
  EXPECT_EQ(heldView.count("BeginPage"), 2u);
  EXPECT_EQ(heldView.pjlTexts(), plainView.pjlTexts());
  EXPECT_EQ(heldView.operatorNames(), plainView.operatorNames());
  EXPECT_TRUE(fs::is_empty(temp));

  // A job that fails on its second page: unheld the printer has had the first page; held it has
  // had nothing, and the work file is gone.
  const std::string job = Scratch("failing.job");
  {
    std::ofstream out(job);
    out << "document \"held\"\npage\ntext 600,700 \"first page\"\npage\n"
           "image file=" << temp << "-missing.png 600,1000 size=100x100\n";
  }
  EXPECT_FALSE(Output(temp, "--hold off " + job).empty());
  EXPECT_TRUE(Output(temp, "--hold on " + job).empty());
  EXPECT_TRUE(fs::is_empty(temp));
  std::remove(job.c_str());
  fs::remove_all(temp);
}

}  // namespace

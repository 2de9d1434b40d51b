// The configuration file's source text: what a statement takes, and the faults named by line.
#include <gtest/gtest.h>

#include <string>

#include "tools/cfgfilec/config_file_source.h"

namespace {

// The text also mixes layouts: a comment on its own line and one after a value, bare and quoted
// words, one CRLF line end, and a last line with no newline.
TEST(ConfigFileSource, EveryStatementIsRead) {
  ConfigFileSource s;
  std::string error;
  ASSERT_TRUE(ParseConfigFileSource("# comment\n"
                                    "description KYQ2078.QMD\n"
                                    "stamp 4294967295   # the largest\n"
                                    "header \"A \\\"quoted\\\" \\\\ text\"\n"
                                    "header-name OFFICE\n"
                                    "device-options --option-level 2 --device-option OptionCount=2\n"
                                    "default \"Office A5\" --paper A5 --job-name \"two words\"\n"
                                    "profile Draft --nup 2\r\n"
                                    "profile \"Book let\" --booklet on\n"
                                    "current-profile \"Book let\"",
                                    &s, &error))
      << error;
  EXPECT_EQ(s.description, "KYQ2078.QMD");
  EXPECT_TRUE(s.hasStamp);
  // The largest 32-bit value, 2^32 - 1, is accepted; the fault table below has 4294967296 refused.
  EXPECT_EQ(s.stamp, 4294967295ul);
  EXPECT_EQ(s.header, "A \"quoted\" \\ text");
  EXPECT_EQ(s.headerName, "OFFICE");
  ASSERT_EQ(s.deviceOptions.size(), 2u);
  // Option names are kept without their leading dashes, in the order written.
  EXPECT_EQ(s.deviceOptions[1].name, "device-option");
  // The value ends at white space, not at the equals sign, so the whole pair reaches the option.
  EXPECT_EQ(s.deviceOptions[1].value, "OptionCount=2");
  EXPECT_EQ(s.storedDefault.name, "Office A5");
  ASSERT_EQ(s.storedDefault.settings.size(), 2u);
  EXPECT_EQ(s.storedDefault.settings[1].value, "two words");
  ASSERT_EQ(s.profiles.size(), 2u);
  EXPECT_EQ(s.profiles[0].name, "Draft");
  // This line of the source ends in CRLF, so an exact "2" shows that the carriage return is not
  // taken into the value.
  EXPECT_EQ(s.profiles[0].settings[0].value, "2");
  EXPECT_EQ(s.currentProfile, "Book let");
}

// Each text is meant to fail for one reason, and several sit just past a limit: the header name
// has 28 characters against 27, the settings name 32 against 31. A description that is absent has
// no line to name, so that case expects the message alone.
TEST(ConfigFileSource, FaultsAreNamedByLine) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"stamp 1\n", "no description"},
      {"description A.QMD\ndescription B.QMD\n", "line 2: description is given twice"},
      {"description ../A.QMD\n", "line 1: description takes the bare file name"},
      {"description A.QMD\nstamp 4294967296\n", "line 2: stamp takes a number"},
      {"description A.QMD\nstamp -1\n", "line 2: stamp takes a number"},
      {"description A.QMD\nheader \"open\n", "line 2: a text is not closed"},
      {"description A.QMD\nheader \"\\n\"\n", "line 2: a text knows only the escapes"},
      {"description A.QMD\nheader-name ABCDEFGHIJKLMNOPQRSTUVWXYZAB\n", "line 2: header-name takes a name of 1 to 27"},
      {"description A.QMD\ndefault Office\n", "line 2: default needs at least one print setting"},
      {"description A.QMD\ndefault Office --paper\n", "line 2: --paper has no value"},
      {"description A.QMD\ndefault Office --nonsense 1\n", "line 2: '--nonsense' is not a print setting"},
      {"description A.QMD\ndefault Office --option-level 2\n", "line 2: --option-level is a device option"},
      {"description A.QMD\ndevice-options --paper A4\n", "line 2: --paper is a print setting, not a device option"},
      {"description A.QMD\ndefault \"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\" --copies 2\n", "a settings name is 1 to 31"},
      {"description A.QMD\nprofile P --nup 2\nprofile P --nup 4\n", "line 3: the profile \"P\" is given twice"},
      {"description A.QMD\nprofile P --nup 2\ncurrent-profile Q\n", "the current profile \"Q\" is none of the profiles"},
      {"description A.QMD\nlayout 2\n", "line 2: unknown statement 'layout'"},
  };
  for (const auto& c : cases) {
    // A fresh result for each case keeps statements read from an earlier text from counting as
    // duplicates.
    ConfigFileSource s;
    std::string error;
    EXPECT_FALSE(ParseConfigFileSource(c.text, &s, &error)) << c.text;
    // Only a fragment is looked for, so the rest of a message may be reworded, but a line number
    // given in the fragment must match.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " gave: " << error;
  }
}

}  // namespace

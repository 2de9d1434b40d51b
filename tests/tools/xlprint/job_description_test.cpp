// The job format: what parses into which items, and what is refused with which line and reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "plat/engine_types.h"
#include "tools/xlprint/job_description.h"
#include "tools/xlprint/sample_job.h"

namespace {

// Feeds job text to the parser and checks the items or the error that come back. The same text can
// be read in three ways: whole, with the items of each page filled in; as an outline, which checks
// the text but leaves the item lists empty; and from an outline page by page, through JobPageItems
// or a JobPageReader. The whole parse is pinned to literal values and then serves as the yardstick
// for the other two. Parse fixes the names the tests rely on: errors start with job.txt, and
// relative image files land under /jobs.
bool Parse(const std::string& text, JobDescription* job, std::string* error) {
  return ParseJobDescription(text, "job.txt", "/jobs", job, error);
}

// The job text passes through C++ escapes first: \\\" here is \" in the job, a quote inside a
// quoted text. A # inside a setting such as color=#102030 is part of the value, while the one
// after the closed text starts a comment.
TEST(JobDescription, ItemsCarryTheirPointsPensFillsAndTexts) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(Parse("document \"Report \\\"Q3\\\"\"\n"
                    "page\n"
                    "text 10,20 font=\"Liberation Serif\" size=9 bold=yes color=#102030 \"a \\\"b\\\" c\"  # note\n"
                    "text 1,2 font=device:Courier \"x\"\n"
                    "line 0,0 10,0 20,5 pen=3 style=dashdot join=miter cap=butt color=red\n"
                    "rect 0,0 50,40 fill=hatch:diagcross:#00FF00\n"
                    "polygon 0,0 9,0 5,5 fill=pattern:bricks:black rule=winding\n"
                    "bezier 0,0 1,1 2,1 3,0\n"
                    "image file=pic.png 5,5 size=100x50\n"
                    "clip rect=0,0,10,10 rect=20,20,30,30\n"
                    "gradient 0,0 100,10 from=white to=#0000FF direction=vertical\n"
                    "image file=builtin:gradient 0,0 alpha=10\n"
                    "clip none\n"
                    "line 0,0 10,0 pen=8 stroke=hatch:cross:blue\n"
                    "page\n",
                    &job, &error))
      << error;
  EXPECT_EQ(job.documentName, u"Report \"Q3\"");
  ASSERT_EQ(job.pages.size(), 2u);
  const auto& items = job.pages[0].items;
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items[0].text, u"a \"b\" c");
  EXPECT_EQ(items[0].face, u"Liberation Serif");
  // A quoted face leaves the device flag off; the device: prefix is taken off the name and kept as
  // the flag, so items[1] has the face Courier.
  EXPECT_FALSE(items[0].device);
  EXPECT_TRUE(items[0].bold);
  EXPECT_EQ(items[0].sizePoints, 9);
  EXPECT_EQ(items[0].color.g, 0x20);
  EXPECT_TRUE(items[1].device);
  EXPECT_EQ(items[1].face, u"Courier");
  EXPECT_EQ(items[2].points.size(), 3u);
  EXPECT_EQ(items[2].pen.width, 3);
  EXPECT_EQ(items[2].pen.style, JobPenStyle::DashDot);
  EXPECT_EQ(items[2].pen.color.r, 0xFF);
  EXPECT_EQ(items[3].fill.kind, JobFillKind::Hatch);
  // A fill alone leaves the pen absent. The line with stroke= in items[11] is the opposite: the
  // hatch goes to the pen's own brush and the item's fill stays None.
  EXPECT_FALSE(items[3].pen.present);
  EXPECT_EQ(items[4].fill.pattern, "bricks");
  EXPECT_TRUE(items[4].winding);
  // A relative name is joined to the job's directory; a builtin: name, as in items[9], stays as
  // written.
  EXPECT_EQ(items[6].file, "/jobs/pic.png");
  EXPECT_EQ(items[6].width, 100);
  EXPECT_EQ(items[7].clipRects.size(), 4u);
  EXPECT_TRUE(items[8].vertical);
  EXPECT_EQ(items[8].to.b, 0xFF);
  EXPECT_EQ(items[9].file, "builtin:gradient");
  EXPECT_EQ(items[9].alpha, 10);
  EXPECT_TRUE(items[10].clipRects.empty());
  EXPECT_TRUE(items[11].pen.present);
  EXPECT_EQ(items[11].pen.brush.kind, JobFillKind::Hatch);
  EXPECT_EQ(items[11].pen.brush.hatch, static_cast<uint32_t>(HS_CROSS));
  EXPECT_EQ(items[11].pen.brush.color.b, 0xFF);
  EXPECT_EQ(items[11].fill.kind, JobFillKind::None);
  EXPECT_TRUE(job.pages[1].items.empty());
}

TEST(JobDescription, ImagesNameTheirBlitEscapesTheirQuestionPagesTheirOrientation) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(Parse("page\n"
                    "image file=builtin:gradient 0,0 size=10x10 rop=8888 color=#000080\n"
                    "image file=builtin:gradient 0,0 blt=copy\n"
                    "image file=builtin:gradient 0,0 size=10x10 skew=-40\n"
                    "escape query=0x3001\n"
                    "page orientation=landscape\n"
                    "page orientation=portrait\n"
                    "page\n",
                    &job, &error))
      << error;
  ASSERT_EQ(job.pages.size(), 4u);
  EXPECT_EQ(job.pages[0].orientation, JobOrientation::Unchanged);
  EXPECT_EQ(job.pages[1].orientation, JobOrientation::Landscape);
  EXPECT_EQ(job.pages[2].orientation, JobOrientation::Portrait);
  // The page after a portrait one reads Unchanged: a page line without orientation= does not take
  // over the setting before it.
  EXPECT_EQ(job.pages[3].orientation, JobOrientation::Unchanged);
  const auto& items = job.pages[0].items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].rop, 0x8888);
  EXPECT_EQ(items[0].color.b, 0x80);
  EXPECT_TRUE(items[1].copy);
  EXPECT_EQ(items[1].rop, -1);
  EXPECT_TRUE(items[2].parallelogram);
  EXPECT_EQ(items[2].skew, -40);
  EXPECT_EQ(items[3].kind, JobItemKind::Escape);
  EXPECT_EQ(items[3].escapeQuery, 0x3001u);
}

// A fault in a line carries its number, counted from 1 with the page line included; a job with no
// page has no line to blame, so its error names the file alone.
TEST(JobDescription, FaultsNameTheLineAndTheCause) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "job.txt: the job has no page"},
      {"# only a comment\n", "job.txt: the job has no page"},
      {"line 0,0 1,1\n", "job.txt:1: a drawing item comes after 'page'"},
      {"page\ncircle 1,1\n", "job.txt:2: unknown item 'circle'"},
      {"page\nline 0,0\n", "job.txt:2: line needs two points or more"},
      {"page\nline 0,0 1,x\n", "job.txt:2: bad number 'x'"},
      {"page\nline 0,0 99999999,0\n", "job.txt:2: bad number '99999999'"},
      {"page\nline 0,0 5,5 pen=-1\n", "job.txt:2: a pen width is never negative"},
      {"page\nrect 0,0 5,5 fill=hatch:zigzag:black\n", "job.txt:2: unknown hatch 'zigzag'"},
      {"page\nline 0,0 5,5 pen=9 stroke=hatch:zigzag:black\n", "job.txt:2: unknown hatch 'zigzag'"},
      {"page\nrect 0,0 5,5 fill=solid:#12345\n", "job.txt:2: bad colour '#12345'"},
      // Six hex digits only: what a number reader would also take is refused.
      {"page\nrect 0,0 5,5 fill=solid:#-12345\n", "job.txt:2: bad colour '#-12345'"},
      {"page\nrect 0,0 5,5 fill=solid:#+12345\n", "job.txt:2: bad colour '#+12345'"},
      {"page\nrect 0,0 5,5 fill=solid:#0x1234\n", "job.txt:2: bad colour '#0x1234'"},
      {"page\nrect 0,0 5,5 fill=solid:#12345G\n", "job.txt:2: bad colour '#12345G'"},
      {"page\nline 0,0 1,1\npage\nline 0,0 1,1 color=#-00001\n", "job.txt:4: bad colour '#-00001'"},
      {"page\nrect 0,0 5,5 7,7\n", "job.txt:2: rect needs its top left and bottom right corners"},
      {"page\nbezier 0,0 1,1 2,2\n", "job.txt:2: bezier needs a start point and three points per curve"},
      {"page\ntext 0,0 size=2000 \"x\"\n", "job.txt:2: a text size is 1 to 1000 points"},
      {"page\ntext 0,0 \"x\n", "job.txt:2: a quoted text is not closed"},
      {"page\ntext 0,0\n", "job.txt:2: text needs a quoted text"},
      {"page\nimage 0,0\n", "job.txt:2: image needs file=PNG"},
      {"page\nclip rect=5,5,1,1\n", "job.txt:2: a clip rectangle's right and bottom lie beyond its left and top"},
      {"page\nline 0,0 1,1 shade=3\n", "job.txt:2: unknown setting 'shade' for line"},
      {"page extra\n", "job.txt:1: page takes only orientation=portrait|landscape"},
      {"page orientation=sideways\n", "job.txt:1: page takes only orientation=portrait|landscape"},
      {"page\nimage file=a.png 0,0 alpha=300\n", "job.txt:2: alpha is 0 (clear) to 255 (opaque)"},
      {"page\ngradient 0,0 from=red\n", "job.txt:2: gradient needs its top left and bottom right corners"},
      {"page\nimage file=a.png 0,0 rop=12345\n", "job.txt:2: a raster operation is rop=HEX"},
      {"page\nimage file=a.png 0,0 rop=88 alpha=3\n", "job.txt:2: an image takes one of alpha, transparent, rop, blt and skew"},
      {"page\nimage file=a.png 0,0 blt=stretch\n", "job.txt:2: blt=copy is the only blit named"},
      {"page\nescape\n", "job.txt:2: escape needs query=NUMBER"},
      {"page\nescape query=x\n", "job.txt:2: an escape is query=NUMBER"},
      {"page\ngamut\n", "job.txt:2: gamut needs file=PNG"},
  };
  for (const auto& c : cases) {
    JobDescription job;
    std::string error;
    EXPECT_FALSE(Parse(c.text, &job, &error)) << c.text;
    // rfind from position 0 succeeds only where the error begins with the expected text, so more
    // may follow, but the line number and the cause must match.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\n" << error;
    // The outline a job file is held as makes the same checks before anything prints.
    error.clear();
    // The error was emptied just above, so the message of the first parse cannot pass for one from
    // the outline; job is reused as the first parse left it.
    EXPECT_FALSE(ParseJobOutline(c.text, "job.txt", "/jobs", &job, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\n" << error;
  }
}

TEST(JobDescription, ColoursAreSixHexDigitsOrANameAndReadAsRgb) {
  struct Case {
    const char* colour;
    JobColour rgb;
  } cases[] = {{"#000000", {0, 0, 0}}, {"#FFfFff", {255, 255, 255}}, {"#12A0bC", {0x12, 0xA0, 0xBC}},
               {"orange", {0xFF, 0xA5, 0x00}}};
  for (const auto& c : cases) {
    JobDescription job;
    std::string error;
    ASSERT_TRUE(Parse(std::string("page\nline 0,0 1,1 color=") + c.colour + "\n", &job, &error)) << error;
    // On a line item color= lands in the pen; on a text item, as in the first test, it lands in
    // the item's own color.
    const JobColour got = job.pages[0].items[0].pen.color;
    EXPECT_EQ(got.r, c.rgb.r) << c.colour;
    EXPECT_EQ(got.g, c.rgb.g) << c.colour;
    EXPECT_EQ(got.b, c.rgb.b) << c.colour;
  }
}

// A job file is held as its text and its pages' items are read as each page prints: they are
// the items the whole parse gives, with the same job lines, and a page's text ends at the next.
TEST(JobDescription, AnOutlineReadsEachPageAsTheWholeParseDoes) {
  const std::string text = "document \"Two\"\n# a comment\npage\nline 0,0 10,10\n\ntext 5,5 \"a\"\n"
                           "page orientation=landscape\n# nothing drawn\npage\nrect 0,0 9,9 fill=solid:red\n";
  JobDescription whole, outline;
  std::string error;
  ASSERT_TRUE(Parse(text, &whole, &error)) << error;
  ASSERT_TRUE(ParseJobOutline(text, "job.txt", "/jobs", &outline, &error)) << error;
  EXPECT_EQ(outline.documentName, u"Two");
  ASSERT_EQ(outline.pages.size(), 3u);
  for (std::size_t p = 0; p < whole.pages.size(); ++p) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(outline.pages[p].items.empty());
    EXPECT_EQ(outline.pages[p].line, whole.pages[p].line);
    EXPECT_EQ(outline.pages[p].orientation, whole.pages[p].orientation);
    std::vector<JobItem> items;
    ASSERT_TRUE(JobPageItems(outline, p, &items, &error)) << error;
    ASSERT_EQ(items.size(), whole.pages[p].items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].kind, whole.pages[p].items[i].kind);
      EXPECT_EQ(items[i].line, whole.pages[p].items[i].line);
      EXPECT_EQ(items[i].points.size(), whole.pages[p].items[i].points.size());
      EXPECT_EQ(items[i].text, whole.pages[p].items[i].text);
    }
  }
  EXPECT_EQ(whole.pages[0].items[1].line, 6);
}

// A page's items are read one at a time into storage kept from item to item: each is the item
// its line gives on its own, whatever item came before it, on every pass over the page.
TEST(JobDescription, ItemsReadOneAtATimeAreThoseTheirLinesGiveAlone) {
  // Sets many fields at once, so whatever a reader failed to reset would show up in the plainer
  // item read next.
  const std::string rich =
      "text 1,2 font=device:Courier size=30 bold=yes italic=yes color=#102030 \"R\u00e9sum\u00e9 with a long text\"";
  const std::vector<std::string> lines = {
      "line 0,0 10,10",
      "line 0,0 10,10 20,5 pen=3 color=red style=dashdot join=bevel cap=square stroke=hatch:cross:blue",
      "rect 0,0 9,9 fill=solid:#FF8000",
      "polygon 0,0 5,0 5,5 rule=winding fill=pattern:bricks:green",
      "bezier 0,0 1,1 2,2 3,3",
      "text 5,5 \"a\"",
      "text 5,5 font=\"Liberation Serif\" size=9 \"x\\\"y\"",
      "gradient 0,0 100,50 from=black to=white direction=vertical",
      "image file=pic.png 1,1 size=20x10 alpha=128",
      "image file=/abs/pic.png 1,1 rop=8888",
      "image file=builtin:ramp 3,3 skew=-40",
      "image file=pic.png 0,0 transparent=#FFFFFF",
      "clip rect=0,0,10,10 rect=20,20,30,30",
      "clip none",
      "escape query=0x3001",
      "gamut file=pic.png",
  };
  std::string text = "page\n";
  for (const std::string& line : lines) text += rich + "\n" + line + "\n";
  JobDescription outline;
  std::string error;
  ASSERT_TRUE(ParseJobOutline(text, "job.txt", "/jobs", &outline, &error)) << error;
  JobPageReader reader(outline, 0);
  for (int pass = 0; pass < 2; ++pass) {
    // Also called before the first pass, so it must do no harm to a fresh reader. The second pass
    // starts with the storage as the last item of the first pass left it.
    reader.Rewind();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      JobDescription alone;
      ASSERT_TRUE(Parse("page\n" + lines[i] + "\n", &alone, &error)) << error;
      JobItem expected = alone.pages[0].items[0];
      expected.line = static_cast<int>(3 + 2 * i);
      ASSERT_NE(reader.Next(&error), nullptr) << error;  // the rich item
      const JobItem* item = reader.Next(&error);
      ASSERT_NE(item, nullptr) << error;
      EXPECT_TRUE(*item == expected) << "pass " << pass;
    }
    // A null with an empty error is the end of the page; a null with a message would be a failure.
    EXPECT_EQ(reader.Next(&error), nullptr);
    EXPECT_TRUE(error.empty()) << error;
  }
}

// The items an outline holds from its check are those the whole parse gives, and so are the
// items of the pages past the outline's bound, which are read from the text again: the same
// job read under bounds that hold every page, the first page only, or none.
TEST(JobDescription, HeldItemsAndItemsReadAgainAreThoseOfTheWholeParse) {
  const std::string firstPage =
      "page\nline 0,0 10,10 20,5 pen=3 color=red style=dashdot join=bevel cap=square stroke=hatch:cross:blue\n"
      "text 5,5 font=\"Liberation Serif\" size=9 \"x\"\nrect 0,0 9,9 fill=pattern:dots:#FF8000\n"
      "polygon 0,0 5,0 5,5 rule=winding fill=solid:green size=3x4\n";
  // A long outline, its points far apart and of either sign, between items of one pen.
  std::string outline = "polygon";
  // Even points lie near 1000000 and odd ones near -1000000: the first three are 1000000,-300,
  // then -999999,-299, then 999986,-296. Neighbours are thus nearly two million apart in x, yet
  // within the range the parser takes.
  for (int i = 0; i < 40; ++i)
    outline += " " + std::to_string(i % 2 ? -1000000 + i : 1000000 - 7 * i) + "," + std::to_string(i * i - 300);
  const std::string text = firstPage + "# between\n" + firstPage + "page\nbezier 0,0 1,1 2,2 3,3\nline 1,1 2,2\n" +
                           outline + "\n\n\n\nline -5,-5 -1000000,1000000\nline 3,3 4,4\n";
  JobDescription whole;
  std::string error;
  ASSERT_TRUE(Parse(text, &whole, &error)) << error;
  struct Case {
    std::size_t bound;
    std::vector<bool> held;
  };
  // The first two pages have the same item lines, yet under a bound of 200 only the first is held:
  // the bound is spent over the whole outline, not page by page. At 0 no page is held, and the
  // items are read from the text.
  for (const Case& c : {Case{kJobHeldItemBytes, {true, true, true}}, Case{200, {true, false, false}},
                        Case{0, {false, false, false}}}) {
    SCOPED_TRACE(c.bound);
    JobDescription outline;
    ASSERT_TRUE(ParseJobOutline(text, "job.txt", "/jobs", &outline, &error, c.bound)) << error;
    ASSERT_EQ(outline.pages.size(), whole.pages.size());
    for (std::size_t p = 0; p < whole.pages.size(); ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(outline.pages[p].held, c.held[p]);
      EXPECT_LE(outline.pages[p].heldItems.size(), c.bound);
      JobPageReader reader(outline, p);
      for (int pass = 0; pass < 2; ++pass) {
        reader.Rewind();
        for (const JobItem& expected : whole.pages[p].items) {
          const JobItem* item = reader.Next(&error);
          ASSERT_NE(item, nullptr) << error;
          EXPECT_TRUE(*item == expected) << "line " << expected.line << ", pass " << pass;
        }
        EXPECT_EQ(reader.Next(&error), nullptr);
        EXPECT_TRUE(error.empty()) << error;
      }
    }
  }
}

// Numbers are read as a C number reader reads them, and only within the job's range.
TEST(JobDescription, NumbersAreTakenAsWrittenAndRefusedOutsideTheRange) {
  // A number must be used up to its last character: 12a and 1.5 are refused for what is left over,
  // and 0x10 because a decimal reader stops at the x. A leading sign, zeros and white space such
  // as \v are taken. The range ends at 1000000 on either side, so 1000001 fails, and so does the
  // number of twenty digits.
  const struct {
    const char* point;
    bool ok;
    int x;
  } cases[] = {{"+12,0", true, 12},        {"-12,0", true, -12},   {"1000000,0", true, 1000000}, {"-1000000,0", true, -1000000},
               {"1000001,0", false, 0},   {"+-1,0", false, 0},    {"+,0", false, 0},            {"-,0", false, 0},
               {"12a,0", false, 0},       {"0x10,0", false, 0},   {",0", false, 0},             {"99999999999999999999,0", false, 0},
               {"\v7,0", true, 7},        {"007,0", true, 7},     {"1.5,0", false, 0},          {"\f+3,0", true, 3}};
  for (const auto& c : cases) {
    JobDescription job;
    std::string error;
    const bool ok = Parse(std::string("page\nline ") + c.point + " 1,1\n", &job, &error);
    EXPECT_EQ(ok, c.ok) << c.point << ": " << error;
    if (ok && c.ok) {
      EXPECT_EQ(job.pages[0].items[0].points[0].x, c.x) << c.point;
    }
    if (!ok) {
      EXPECT_NE(error.find("job.txt:2: "), std::string::npos) << error;
    }
  }
}

// Damaged job text is refused with its line named, or parsed; never anything else.
TEST(JobDescription, DamagedJobTextIsRefusedByLine) {
  const std::string& sample = SampleJobText();
  // Characters with a meaning in the format (separators, quote, backslash, digits, line ends), and
  // the bytes 0xFF and 0x80, which are not valid UTF-8 by themselves.
  const std::string alphabet = " ,=#:\"\\x0123456789-\t\n\r\xFF\x80";
  // The fixed seed gives the same numbers on each run, so a failing round can be repeated.
  std::mt19937 random(20261227);
  for (int round = 0; round < 3000; ++round) {
    std::string text = sample;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      // Needs a text that is not empty, as a remainder by zero is undefined; this is why a text
      // emptied by an edit becomes "page" before the next one.
      const std::size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.erase(at, 1 + random() % 40); break;
        case 2: text.insert(at, std::string(1 + random() % 12, alphabet[random() % alphabet.size()])); break;
        default: text.resize(at); break;
      }
      if (text.empty()) text = "page";
    }
    JobDescription job;
    std::string error;
    if (!ParseJobDescription(text, "sample", "", &job, &error)) {
      EXPECT_EQ(error.rfind("sample", 0), 0u) << error;
    } else {
      EXPECT_FALSE(job.pages.empty());
    }
  }
}

TEST(JobDescription, TheSampleAndTheReadmeExampleParse) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription(SampleJobText(), "sample", "", &job, &error)) << error;
  EXPECT_EQ(job.pages.size(), 2u);

  const char* source = std::getenv("XL_SOURCE_DIR");
  // Stops here if the variable is unset, as building a std::string from a null pointer is
  // undefined.
  ASSERT_NE(source, nullptr);
  std::ifstream readme(std::string(source) + "/README.md");
  std::string line, example;
  bool inFormat = false, inBlock = false;
  while (std::getline(readme, line)) {
    // Turned on by the one heading and off by the next of the same level; a ### heading does not
    // start with "## " and changes nothing.
    if (line.rfind("## ", 0) == 0) inFormat = line == "## The job format";
    if (!inFormat) continue;
    // Four spaces of indent mark a code block in Markdown; they are taken off so that the lines
    // read as they would in a job file.
    if (line.rfind("    ", 0) == 0) {
      inBlock = true;
      example += line.substr(4) + "\n";
    } else if (inBlock && !line.empty()) {
      // The first unindented text after the block ends the search, so a later block is not added;
      // blank lines inside the block are passed over and not copied.
      break;
    }
  }
  ASSERT_FALSE(example.empty()) << "README.md has no job example under \"## The job format\"";
  ASSERT_TRUE(ParseJobDescription(example, "README example", "", &job, &error)) << error;
  EXPECT_EQ(job.pages.size(), 2u);
}

}  // namespace

// The checked items of a page, held from the check of a job to the printing of the page: an
// item of the plain drawing kinds as its values, any other as where its line stands in the job
// text, so that a page's text is read again only for the items whose values are not held.
//
// A page's items are held in a few bytes each: an item drawn with the pen and fill of the item
// before it holds only its line and points, and those as differences from the ones before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/xlprint/job_description.h"

// Where an item's line stands in the job text, and its number.
struct HeldLine {
  std::size_t begin = 0;
  std::size_t end = 0;
  int number = 0;
};

// Where a reading of a page's held items stands, from the page's first item.
struct HeldReading {
  std::size_t at = 0;      // the next record
  std::size_t penAt = 0;   // the pen and fill the items that repeat them take
  int line = 0;            // the job line of the last item whose values were read
  bool plain = false;      // the item read into holds nothing but what a record sets
};

class HeldItemWriter {
 public:
  // Appends the values of an item whose line set nothing but its points, pen, fill and fill
  // rule; FALSE, with nothing appended, when they are not all held. An empty `held` starts a
  // page.
  bool Values(const JobItem& item, std::vector<uint8_t>* held);
  void Line(const HeldLine& line, std::vector<uint8_t>* held);

 private:
  HeldReading written_;  // as a reading of what was written stands after it
  JobItem check_;        // checked builds: the item read back
};

// Sets back to their defaults the values a held item has, which are all an item has once
// HeldItemWriter::Values held it: cheaper than setting back a whole item.
void ClearHeldValues(JobItem* item);

// Reads the record at reading->at and moves past it: TRUE with *item set from its values, FALSE
// with *line set when it names a line instead. *item keeps its storage from one item to the
// next; reading->plain says that it holds nothing but what the last record read into it set, so
// that only those values are set again, and is TRUE after a record's values are read.
bool ReadHeldItem(const std::vector<uint8_t>& held, HeldReading* reading, JobItem* item, HeldLine* line);

// The checked items of a page, held from the check of a job to the printing of the page: an
// item of the plain drawing kinds as its values, any other as where its line stands in the job
// text, so that a page's text is read again only for the items whose values are not held.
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

class HeldItemWriter {
 public:
  // Appends the values of an item whose line set nothing but its points, pen, fill and fill
  // rule; FALSE, with nothing appended, when they are not all held.
  bool Values(const JobItem& item, std::vector<uint8_t>* held);
  void Line(const HeldLine& line, std::vector<uint8_t>* held);

 private:
  JobItem check_;  // checked builds: the item read back
  bool checkPlain_ = false;
};

// Sets back to their defaults the values a held item has, which are all an item has once
// HeldItemWriter::Values held it: cheaper than setting back a whole item.
void ClearHeldValues(JobItem* item);

// Reads the record at *at and moves past it: TRUE with *item set from its values, FALSE with
// *line set when it names a line instead. *item keeps its storage from one item to the next;
// *plain says that it holds nothing but what the last record read into it set (so that only
// those values are set again), and is TRUE after a record's values are read.
bool ReadHeldItem(const std::vector<uint8_t>& held, std::size_t* at, JobItem* item, HeldLine* line, bool* plain);

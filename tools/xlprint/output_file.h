// The job's bytes reach OUT whole or not at all: written to a temporary file beside it, then
// renamed over it.
#pragma once

#include <string>
#include <vector>

bool WriteOutputFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error);

// The jobs the text-page benchmark prints, made here the same on every run: each as an xlprint
// job description and as a PostScript program that draws the same on Letter pages.
#pragma once

#include <string>

namespace letterjobs {

constexpr int kPages = 50;
constexpr int kTextLinesPerPage = 60;  // 3,000 lines of about 70 characters
constexpr int kRulesPerPage = 1000;    // the vector pages: hairlines ...
constexpr int kBoxesPerPage = 300;     // ... and filled rectangles

enum class JobKind { TrueTypeText, DeviceFontText, Vector };

const char* JobName(JobKind kind);
std::string XlprintJob(JobKind kind);
std::string PostScriptJob(JobKind kind);

}  // namespace letterjobs

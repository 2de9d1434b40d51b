// The readable source form of a printer description and its conversion to and from the binary
// .QMD file. The syntax is described by QmdTextSyntaxHelp().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compiles source text into a .QMD image. FALSE with a message naming the line on error.
bool QmdCompileText(const std::string& text, std::vector<std::uint8_t>* image, std::string* error);

// Prints a .QMD image as source text in its canonical layout. FALSE with a message when the image
// is not a readable description.
bool QmdDumpImage(const std::vector<std::uint8_t>& image, std::string* text, std::string* error);

// The syntax, for the tool's --help.
const char* QmdTextSyntaxHelp();

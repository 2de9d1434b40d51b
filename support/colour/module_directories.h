// The two folders colour engines load their modules from in the tests: the build's driver
// directory, which holds the modules that printers use, and the tests' own module folder, which
// holds the test doubles. An engine finds its module in the driver directory the core names.
#pragma once

#include <string>

namespace colourtest {

// Unix paths from the environment the tests run in; empty when it is not set.
std::string DriverDirectory();
std::string TestModuleDirectory();
// Makes the folder the directory the engines load their modules from; FALSE when it is empty.
bool LoadModulesFrom(const std::string& folder);

}  // namespace colourtest

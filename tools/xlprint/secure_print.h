// Secure print as an application's print dialog hands it to the driver: the job output mode in
// the devmode says "secure print", and the user's name and PIN reach the driver in the job
// identity record of the secure-print escape, before the document starts.
#pragma once

#include <string>

#include "tools/xlprint/driver_host.h"

// Sends the record to the driver: the user's name, the name the job is kept under at the
// printer (the document's, as the dialog offers it) and the PIN. The PIN is never traced; the
// record is wiped after the call. FALSE with *error naming the driver's answer.
bool SendSecurePrintIdentity(DriverHost& host, const std::string& userName, const std::u16string& jobName,
                             const std::string& pin, std::string* error);

// A PDL module double whose job entries write a fixed script of bytes through the driver
// services, so that a test can predict the whole job: the job start on the first page, a page
// body per page put through the document buffer and written directly, the job end.
#pragma once

#include <string>
#include <vector>

#include "plat/basetypes.h"
#include "support/core/pdl_module_double.h"

struct ScriptedPdl {
  PdlModuleDouble module;
  DWORD cbPageBody = 10000;  // bytes of each page body beyond the page marks

  ScriptedPdl();  // standard lifecycle with the writing entries, installed as the current double
  ~ScriptedPdl();

  // What the script writes for a job of `cPages` pages, derived from the script's definition.
  std::vector<BYTE> ExpectedJob(DWORD cPages) const;

  static ScriptedPdl* Current();
};

// The script's pieces.
inline const std::string kScriptJobStart = "\x1B%-12345X@PJL JOB NAME=\"script\"\r\n";
inline const std::string kScriptPageStart = "<page>";
inline const std::string kScriptPageEnd = "</page>";
inline const std::string kScriptJobEnd = "\x1B%-12345X@PJL EOJ\r\n";
// Byte i of page p's body.
inline BYTE ScriptBodyByte(DWORD page, DWORD i) { return static_cast<BYTE>((i * 31u + page * 7u + (i >> 8)) & 0xFF); }

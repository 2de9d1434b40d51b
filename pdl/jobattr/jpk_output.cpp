// The installed output seam and its readers.
#include "pdl/jobattr/jpk_output.h"

namespace {
// Borrowed pointer, null until JPK_SetOutput installs something. The object is not copied, so it
// must outlive each call made through it.
const JpkOutput* g_output = nullptr;
}

void JPK_SetOutput(const JpkOutput* output) { g_output = output; }
const JpkOutput* JPK_Output() { return g_output; }

JobAttributePacket* JPK_Packet(PDEV* device) {
  // The table and its entry are both tested, here and in the readers below, so a partly filled
  // table is allowed; a missing entry yields null or 0.
  return g_output != nullptr && g_output->GetPacket != nullptr ? g_output->GetPacket(device) : nullptr;
}

BYTE JPK_SpecialJob(PDEV* device) {
  return g_output != nullptr && g_output->GetSpecialJobFlag != nullptr ? g_output->GetSpecialJobFlag(device) : 0;
}

DWORD JPK_PageMediaFlag(PDEV* device) {
  return g_output != nullptr && g_output->GetPageMediaFlag != nullptr ? g_output->GetPageMediaFlag(device) : 0;
}

USHORT JPK_PageMediaType(PDEV* device) {
  return g_output != nullptr && g_output->GetPageMediaType != nullptr ? g_output->GetPageMediaType(device) : 0;
}

void JPK_Send(PDEV* device, const JobAttributePacket* packet, DWORD size) {
  // Sizes beyond the packet's own byte array are dropped whole rather than cut, so WriteData is
  // not asked to read past the packet.
  if (size == 0 || packet == nullptr || size > sizeof(packet->bytes)) return;
  if (g_output != nullptr && g_output->WriteData != nullptr) g_output->WriteData(device, packet->bytes, size);
}

BYTE JPK_ResetMode(PDEV* device) {
  return g_output != nullptr && g_output->GetResetMode != nullptr ? g_output->GetResetMode(device) : 0;
}

DWORD JPK_Paper256Flag(PDEV* device) {
  return g_output != nullptr && g_output->GetPaper256Flag != nullptr ? g_output->GetPaper256Flag(device) : 0;
}

// The device's output seam and its readers.
#include "model/profiles/jpk_output.h"

#include "contracts/device/pdev.h"

void JPK_SetOutput(PDEV* device, const JpkOutput* output) {
  if (device != nullptr) device->Bridges.jobOutput = output;
}
const JpkOutput* JPK_Output(PDEV* device) { return device != nullptr ? device->Bridges.jobOutput : nullptr; }

JobAttributePacket* JPK_Packet(PDEV* device) {
  return JPK_Output(device) != nullptr && JPK_Output(device)->GetPacket != nullptr ? JPK_Output(device)->GetPacket(device) : nullptr;
}

BYTE JPK_SpecialJob(PDEV* device) {
  return JPK_Output(device) != nullptr && JPK_Output(device)->GetSpecialJobFlag != nullptr ? JPK_Output(device)->GetSpecialJobFlag(device) : 0;
}

DWORD JPK_PageMediaFlag(PDEV* device) {
  return JPK_Output(device) != nullptr && JPK_Output(device)->GetPageMediaFlag != nullptr ? JPK_Output(device)->GetPageMediaFlag(device) : 0;
}

USHORT JPK_PageMediaType(PDEV* device) {
  return JPK_Output(device) != nullptr && JPK_Output(device)->GetPageMediaType != nullptr ? JPK_Output(device)->GetPageMediaType(device) : 0;
}

void JPK_Send(PDEV* device, const JobAttributePacket* packet, DWORD size) {
  if (size == 0 || packet == nullptr || size > sizeof(packet->bytes)) return;
  if (JPK_Output(device) != nullptr && JPK_Output(device)->WriteData != nullptr) JPK_Output(device)->WriteData(device, packet->bytes, size);
}

BYTE JPK_ResetMode(PDEV* device) {
  return JPK_Output(device) != nullptr && JPK_Output(device)->GetResetMode != nullptr ? JPK_Output(device)->GetResetMode(device) : 0;
}

DWORD JPK_Paper256Flag(PDEV* device) {
  return JPK_Output(device) != nullptr && JPK_Output(device)->GetPaper256Flag != nullptr ? JPK_Output(device)->GetPaper256Flag(device) : 0;
}

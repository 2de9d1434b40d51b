// The device's run of job control, its output seam and their readers.
#include "model/profiles/jpk_output.h"

#include <cstring>

#include "contracts/device/pdev.h"
#include "model/profiles/job_view.h"

namespace {

// Gives the model's items access to the current run through the one control pointer the device
// holds. JPK_SetControl places that pointer, the readers take values from its view, and the
// writers pass bytes or text to its sink. Each step checks for null, so without a run, or with a
// sink that lacks a callback, reads give defaults and writes do nothing. An item calls JPK_Packet,
// encodes into the result, then calls JPK_Send.
const JobSink* Sink(PDEV* device) {
  const JobControl* control = JPK_Control(device);
  return control != nullptr ? control->sink : nullptr;
}

}  // namespace

// Only the pointer is kept, so the control with its view and sink must outlive the run. Passing
// null ends the run for every reader here.
void JPK_SetControl(PDEV* device, const JobControl* control) {
  if (device != nullptr) device->pJobControl = control;
}
const JobControl* JPK_Control(PDEV* device) { return device != nullptr ? device->pJobControl : nullptr; }

// Returns the run's single packet, not a new one: a second call overwrites the header of anything
// not yet sent. Without a template the header keeps its last contents.
JobAttributePacket* JPK_Packet(PDEV* device) {
  const JobControl* control = JPK_Control(device);
  if (control == nullptr || control->view == nullptr || control->view->packet == nullptr) return nullptr;
  JobAttributePacket* packet = control->view->packet;
  // Every packet starts from the job's template; what a builder leaves behind it is its own.
  if (control->view->packetTemplate != nullptr)
    std::memcpy(packet->bytes, control->view->packetTemplate, kJpkHeaderSize);
  return packet;
}

DWORD JPK_PagesSinceSetup(PDEV* device) {
  const JobSink* sink = Sink(device);
  return sink != nullptr && sink->sectionPages != nullptr ? *sink->sectionPages : 0;
}

void JPK_Flush(PDEV* device) {
  const JobSink* sink = Sink(device);
  if (sink != nullptr && sink->flush != nullptr) sink->flush(sink->stream);
}

void JPK_FailJob(PDEV* device, const WCHAR* reason) {
  const JobSink* sink = Sink(device);
  if (sink != nullptr && sink->fail != nullptr) sink->fail(sink->stream, reason);
}

BOOL JPK_WriteString(PDEV* device, const char* text) {
  const JobSink* sink = Sink(device);
  return sink != nullptr && sink->writeString != nullptr ? sink->writeString(sink->stream, text) : FALSE;
}

// Copies the full 28 bytes whatever the number of records, so the caller must pass a block of that
// size.
void JPK_StoreFinishingList(PDEV* device, const BYTE* records) {
  const JobSink* sink = Sink(device);
  if (sink != nullptr && sink->lastFinishingList != nullptr)
    std::memcpy(sink->lastFinishingList, records, kJobFinishingListBytes);
}

// A size larger than the packet's buffer drops the packet whole instead of sending a cut one.
void JPK_Send(PDEV* device, const JobAttributePacket* packet, DWORD size) {
  if (size == 0 || packet == nullptr || size > sizeof(packet->bytes)) return;
  const JobSink* sink = Sink(device);
  if (sink != nullptr && sink->write != nullptr) sink->write(sink->stream, packet->bytes, size);
}

// Never fails: outside a run it returns a shared view of defaults, mostly zeros and nulls, though
// page.duplex and page.icmMethod are 1. Pointers in the view therefore need a null check.
const JobView& JPK_View(PDEV* device) {
  static const JobView kNoRun{};
  const JobControl* control = JPK_Control(device);
  return control != nullptr && control->view != nullptr ? *control->view : kNoRun;
}

BYTE JPK_SpecialJob(PDEV* device) { return JPK_View(device).specialJob; }
DWORD JPK_PageMediaFlag(PDEV* device) { return JPK_View(device).pageMediaFlag; }
USHORT JPK_PageMediaType(PDEV* device) { return JPK_View(device).pageMediaType; }
BYTE JPK_ResetMode(PDEV* device) { return JPK_View(device).resetMode; }
DWORD JPK_Paper256Flag(PDEV* device) { return JPK_View(device).paper256Flag; }

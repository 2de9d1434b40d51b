// The overlay streams in the page stream and the job-file header a recording job opens with.
#pragma once

#include "pdl/overlay/job_file_record.h"
#include "plat/basetypes.h"

struct PDEV;
struct JobFileInterface;

inline constexpr char kOverlayStreamPrefix[] = "Macro";
inline constexpr DWORD kOverlayStreamNameBytes = 20;
inline constexpr DWORD kOverlayCopyPiece = 256;

// "Macro" and the overlay number less one; the length of the name.
DWORD PDL_OverlayStreamName(DWORD overlay, char* name /* kOverlayStreamNameBytes */);
// StreamName, BeginStream, ReadStream with the overlay file's whole page stream, EndStream.
// FALSE when the file cannot be opened or fails its checks (nothing written), or when a read
// fails on the way (the stream is cut: the caller aborts the job).
BOOL PDL_DefineOverlayStream(PDEV* pdev, JobFileInterface* object, DWORD overlay);
// PushGS, StreamName, ExecStream, PopGS.
void PDL_ExecOverlayStream(PDEV* pdev, DWORD overlay);
// The fields the page stream's writer knows: stream offset, version, driver and model, the
// marker, paper, orientation, imageable area and paper size.
void PDL_FillJobHeaderFields(PDEV* pdev, jobfile::Header* header);
// The 517-byte record as the first bytes of the job file.
void PDL_WriteJobFileHeader(PDEV* pdev);

// A PDEV for the core's tests, built as the device enable builds it (private heap, zero-filled
// fixed part plus PDL state, services block, tail signature), with doubles of the configuration
// object's driver configuration interface and of the renderer object to hang on it.
#pragma once

#include <string>
#include <vector>

#include "contracts/config/driver_config_interface.h"
#include "contracts/device/pdev.h"

// The driver configuration interface of a configuration object. Each recording slot notes
// (slot, arguments) and answers the configured values; the other slots are empty.
struct ConfigInterfaceDouble {
  DriverConfigInterface iface;  // must stay first: the interface pointer is the object's address

  struct Call {
    DWORD slot;
    std::vector<ULONG_PTR> args;
  };
  std::vector<Call> calls;

  BOOL result = TRUE;             // BOOL slots
  DWORD devmodeValue = 0;         // written by slot 39 into a 4-byte buffer
  DWORD lastErrorWord = 0;        // slots 48, 49, 51, 52, 53
  PVOID paperList = nullptr;      // slot 12
  PVOID resourceAccessor = nullptr;  // slot 1 kind 1

  ConfigInterfaceDouble();
  DriverConfigInterface* Interface() { return &iface; }
  std::vector<DWORD> Slots() const;
};

// A renderer object whose entries 25 to 37 record (entry, arguments) and answer 1000 + entry.
struct RendererDouble {
  PFN entries[40];  // must stay first: entry n is word n

  struct Call {
    DWORD entry;
    std::vector<ULONG_PTR> args;
  };
  std::vector<Call> calls;
  ULONG bitsPerPixel = 0x10008;  // entry 26: bits per pixel in the low 16 bits

  RendererDouble();
};

// The process-wide driver heap exists from the library entry on; tests that link the core
// directly get it once, before any of them runs.
void CoreTest_EnsureDriverHeap();

class TestPdev {
 public:
  explicit TestPdev(SIZE_T cbPdlState = 64);
  ~TestPdev();
  TestPdev(const TestPdev&) = delete;
  TestPdev& operator=(const TestPdev&) = delete;

  PDEV* get() const { return pdev_; }
  PDEV* operator->() const { return pdev_; }
  // Releases nothing but the private heap, as the device's destruction ends.
  void Destroy();

 private:
  PDEV* pdev_;
};

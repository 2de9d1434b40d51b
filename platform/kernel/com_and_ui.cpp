// The COM runtime helpers of the add-in boundary, and message boxes nobody answers.
#include <cstdio>

#include "plat/path_translation.h"
#include "platform/kernel/kernel_internal.h"

// Writes 38 characters, made of 32 hex digits, four hyphens and two braces, plus the terminator.
// That makes 39, the least cchMax accepted and the count returned. The text is plain ASCII, so
// widening it unit by unit is enough.
int StringFromGUID2(const GUID& g, LPWSTR lpsz, int cchMax) {
  if (lpsz == nullptr || cchMax < 39) return 0;
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  for (int i = 0; i < 39; ++i) lpsz[i] = static_cast<WCHAR>(text[i]);
  return 39;
}

// Uses the process heap, so memory from here has to go back through CoTaskMemFree or HeapFree on
// that same heap.
LPVOID CoTaskMemAlloc(SIZE_T cb) { return HeapAlloc(GetProcessHeap(), 0, cb); }
void CoTaskMemFree(LPVOID pv) {
  if (pv != nullptr) HeapFree(GetProcessHeap(), 0, pv);
}

namespace {

// State shared by the message box and beep calls and the test hooks; lock guards all of it. An
// answer of 0 means that no test has set one.
struct Ui {
  std::mutex lock;
  std::vector<XlRecordedMessageBox> boxes;
  int answer = 0;
  ULONG beeps = 0;
};

// Created on first use and never destroyed, so a message box raised during exit still finds its
// lock.
Ui& TheUi() {
  static auto* ui = new Ui;
  return *ui;
}

// The low four bits of the type choose the buttons and the rest are icons and flags. For
// 0x00040034 the mask leaves 4, which is MB_YESNO and gives IDYES.
int FirstButton(UINT type) {
  switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

}  // namespace

// Returns at once. The lock is held through the echo, so boxes raised by several threads appear on
// stderr in the order they were recorded.
int MessageBoxW(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  Ui& ui = TheUi();
  std::lock_guard<std::mutex> hold(ui.lock);
  ui.boxes.push_back({xlk::ToU16(lpText), xlk::ToU16(lpCaption), uType});
  std::fprintf(stderr, "message box: %s: %s\n", XlUtf8FromUtf16(lpCaption).c_str(), XlUtf8FromUtf16(lpText).c_str());
  return ui.answer != 0 ? ui.answer : FirstButton(uType);
}

BOOL MessageBeep(UINT) {
  std::lock_guard<std::mutex> hold(TheUi().lock);
  TheUi().beeps++;
  return TRUE;
}

HWND GetActiveWindow() { return nullptr; }

// Returns a copy made under the lock, so the caller can go through it while other threads add
// boxes.
std::vector<XlRecordedMessageBox> XlRecordedMessageBoxes() {
  std::lock_guard<std::mutex> hold(TheUi().lock);
  return TheUi().boxes;
}
void XlClearRecordedMessageBoxes() {
  std::lock_guard<std::mutex> hold(TheUi().lock);
  TheUi().boxes.clear();
}
void XlSetMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> hold(TheUi().lock);
  TheUi().answer = answer;
}
ULONG XlMessageBeepCount() {
  std::lock_guard<std::mutex> hold(TheUi().lock);
  return TheUi().beeps;
}

// The two hooks take the lock themselves and std::mutex is not recursive, so the lock is taken
// here only after they have returned.
void xlk::UiResetForTest() {
  XlClearRecordedMessageBoxes();
  XlSetMessageBoxAnswer(0);
  std::lock_guard<std::mutex> hold(TheUi().lock);
  TheUi().beeps = 0;
}

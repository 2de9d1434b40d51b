// The table of kernel objects behind HANDLE values. A handle is only ever looked up, never
// dereferenced, so a stale or made-up handle is refused instead of crashing.
#include <unordered_map>

#include "platform/kernel/kernel_internal.h"

namespace {

// The table's shared_ptr keeps an object alive for as long as its handle is open; lock guards
// every access to the map.
struct ObjectTable {
  std::mutex lock;
  std::unordered_map<HANDLE, std::shared_ptr<xlk::KernelObject>> objects;
};

ObjectTable& Table() {
  // Never deleted, so handles can still be closed while static destructors run at exit.
  static auto* table = new ObjectTable;
  return *table;
}

}  // namespace

HANDLE xlk::AddObject(std::shared_ptr<KernelObject> object) {
  // The handle is the object's own address, read before the move below empties the pointer.
  HANDLE h = object.get();
  ObjectTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  t.objects.emplace(h, std::move(object));
  return h;
}

std::shared_ptr<xlk::KernelObject> xlk::FindObject(HANDLE handle, ObjectKind kind) {
  ObjectTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.objects.find(handle);
  if (it == t.objects.end() || it->second->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The caller gets shared ownership, so the object outlives a CloseHandle made meanwhile on
  // another thread.
  return it->second;
}

bool xlk::RemoveObject(HANDLE handle, ObjectKind kind) {
  std::shared_ptr<KernelObject> doomed;  // destroyed outside the lock
  ObjectTable& t = Table();
  // Declared after doomed, so on return the mutex is released before the object's destructor runs.
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.objects.find(handle);
  if (it == t.objects.end() || it->second->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  doomed = std::move(it->second);
  t.objects.erase(it);
  return true;
}

bool xlk::RemoveAnyObject(HANDLE handle) {
  std::shared_ptr<KernelObject> doomed;
  {
    ObjectTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.objects.find(handle);
    // Event sources and find handles are refused here; they leave the table through RemoveObject
    // with their own kind.
    if (it == t.objects.end() || it->second->kind == ObjectKind::EventSource || it->second->kind == ObjectKind::Find) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    doomed = std::move(it->second);
    t.objects.erase(it);
  }
  return true;
}

// Counts the objects of every kind still in the table.
SIZE_T XlOpenKernelHandles() {
  ObjectTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.objects.size();
}

BOOL CloseHandle(HANDLE hObject) { return xlk::RemoveAnyObject(hObject) ? TRUE : FALSE; }

// Sole ownership of one heap block. The heap is named by a stateless freeing type, so an owner
// is exactly one pointer wide and can stand where a raw block pointer stood in a structure of
// fixed field order. Reading it gives the pointer; handing a block over is a move or a Reset.
#pragma once

#include "contracts/owners/unique_handle.h"

template <typename T, typename Free>
class HeapBlock : public UniqueHandle<T*, Free> {
 public:
  using UniqueHandle<T*, Free>::UniqueHandle;
  T* operator->() const { return this->get(); }
};

#include "ValueStore.h"

#include <algorithm>

namespace quorvel {

void ValueStore::ResetForPass() { std::fill_n(ValueBuffer, ClearedValues, 0); }

ValueStore& Store() {
  static ValueStore store;  // zero-initialised static storage
  return store;
}

}  // namespace quorvel

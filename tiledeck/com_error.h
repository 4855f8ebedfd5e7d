#pragma once
// A failure raised by a view operation. The panel's operations do not catch it: it ends the
// operation where it happens and the control turns it into the member's result.
#include "platform/hresult.h"

namespace korvelle::tiledeck {

struct ComError {
  HRESULT hr;
};

inline void ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) throw ComError{hr};
}

}  // namespace korvelle::tiledeck

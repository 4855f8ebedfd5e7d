#include "korvelle/process_heap.h"

#include <malloc.h>

namespace korvelle::app {

namespace {
// Enough for the GUI thread and a few busy threads to allocate side by side.
constexpr int kHeapArenas = 4;
}  // namespace

void LimitHeapArenas() { mallopt(M_ARENA_MAX, kHeapArenas); }

void ReturnFreedHeap() { malloc_trim(0); }

}  // namespace korvelle::app

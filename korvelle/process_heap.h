#pragma once
// The C heap of a process that connects media again and again. Every connect starts threads
// (the file manager's indexing, the graph's streaming and decoding) and glibc gives each
// thread that allocates at once an arena of its own, up to 8 per core. What a thread frees
// stays in its arena, scattered among what is still used, so over many connects the process
// grows by the arenas' peaks while the memory in use stays flat.

namespace korvelle::app {

// Bounds the arenas to a few. Call first in main, before any thread has allocated: the bound
// is read once, when the second arena is made.
void LimitHeapArenas();

// Hands the pages that the arenas hold free back to the system (after a disconnect, when the
// medium's graph, pictures and indexes have just been freed).
void ReturnFreedHeap();

}  // namespace korvelle::app

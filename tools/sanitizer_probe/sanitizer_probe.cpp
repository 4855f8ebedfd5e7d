// A fault of our own on a GStreamer task thread, for the sanitizer runs to find: the task
// counts into a global that the main thread counts into too, with no lock (a data race), and
// keeps a block from g_malloc that nothing frees (a leak). The suppression files name the
// libraries' own frames; a run that does not report these two hides our faults as well.
#include <gst/gst.h>

#include <atomic>

namespace korvelle::probe {

int counted = 0;
std::atomic<bool> done{false};

// The block is lost on return: nothing keeps its address.
void LeakABlock(int n) {
  auto* block = static_cast<int*>(g_malloc(48));
  block[0] = n;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void CountOnTheTask(void* task) {
  ++counted;
  LeakABlock(counted);
  done = true;
  gst_task_pause(static_cast<GstTask*>(task));
}

}  // namespace korvelle::probe

int main(int argc, char** argv) {
  using namespace korvelle::probe;
  gst_init(&argc, &argv);
  GRecMutex lock;
  g_rec_mutex_init(&lock);
  GstTask* task = gst_task_new(CountOnTheTask, nullptr, nullptr);
  task->user_data = task;
  gst_task_set_lock(task, &lock);
  gst_task_start(task);
  ++counted;
  while (!done) g_usleep(1000);
  gst_task_stop(task);
  gst_task_join(task);
  gst_object_unref(task);
  g_rec_mutex_clear(&lock);
  gst_deinit();  // ends the task's pool thread, whose stack might still hold the lost block
  return 0;
}

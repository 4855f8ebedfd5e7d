#include "platform/media_element.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace korvelle {
namespace {

constexpr const char* kGraphEventName = "korvelle-graph-event";

}  // namespace

void EnsureGstInitialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  });
}

bool RegisterBuiltInPlugin(const char* factoryName, const char* pluginName,
                           const char* description, GstPluginInitFunc init) {
  // One lock for the process would need shared state across libraries; GStreamer's own
  // registry is that state, so a per-library lock plus the factory lookup is enough.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  EnsureGstInitialised();
  if (GstElementFactory* f = gst_element_factory_find(factoryName)) {
    gst_object_unref(f);
    return true;
  }
  if (!gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, pluginName,
                                  description, init, "1.0", "Proprietary", "korvelle",
                                  "Korvelle", "https://korvelle.invalid")) {
    return false;
  }
  GstElementFactory* f = gst_element_factory_find(factoryName);
  if (!f) return false;
  gst_object_unref(f);
  return true;
}

void EndMediaThreads() {
  if (!gst_is_initialized()) return;
  // Every task has stopped with its pipeline; their threads go back to GLib's pool of unused
  // threads, which ends them only after a while. End them now. Waiting for the task pool
  // blocks while a task still runs (a pipeline someone left playing): bounded, so that such a
  // process still ends.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread cleanup([done] {
    gst_task_cleanup_all();
    done->store(true);
  });
  for (int i = 0; i < 2000 && !done->load(); ++i) g_usleep(1000);
  if (done->load()) {
    cleanup.join();
  } else {
    cleanup.detach();
  }
  g_thread_pool_stop_unused_threads();
  for (int i = 0; i < 1000 && g_thread_pool_get_num_unused_threads() > 0; ++i) g_usleep(1000);
  // A thread leaves the pool before its thread-local data is released.
  g_usleep(20000);
}

void PostGraphEvent(GstElement* element, long code, std::int64_t param1, std::int64_t param2) {
  GstStructure* s = gst_structure_new(kGraphEventName, "code", G_TYPE_LONG, code, "param1",
                                      G_TYPE_INT64, static_cast<gint64>(param1), "param2",
                                      G_TYPE_INT64, static_cast<gint64>(param2), nullptr);
  gst_element_post_message(element, gst_message_new_element(GST_OBJECT(element), s));
}

bool ParseGraphEvent(GstMessage* message, long* code, std::int64_t* param1,
                     std::int64_t* param2) {
  if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT) return false;
  const GstStructure* s = gst_message_get_structure(message);
  if (!s || !gst_structure_has_name(s, kGraphEventName)) return false;
  glong c = 0;
  gint64 p1 = 0, p2 = 0;
  if (!gst_structure_get(s, "code", G_TYPE_LONG, &c, "param1", G_TYPE_INT64, &p1, "param2",
                         G_TYPE_INT64, &p2, nullptr)) {
    return false;
  }
  if (code) *code = c;
  if (param1) *param1 = p1;
  if (param2) *param2 = p2;
  return true;
}

}  // namespace korvelle

/*
 * Moves work onto the thread running GLib's default main context: each task is copied to the heap,
 * runs once from an idle source, and is freed by the source's destroy notify whether or not it
 * ran.
 */
#include "main_thread.hpp"

#include <glib.h>

namespace wv::detail {

void post_to_main(std::function<void()> fn) {
  auto* task = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()) != FALSE; }

}  // namespace wv::detail

// Hand-over of work to the thread that runs the GLib main loop.
#pragma once

#include <functional>

namespace wv::detail {

// Queues `fn` on the default main context; queued work runs in the order it was posted.
// Work still queued when the loop has ended is dropped (destroyed without running).
void post_to_main(std::function<void()> fn);

// True on the thread that currently runs the default main context.
bool on_main_thread();

}  // namespace wv::detail

/*
 * Holds per-type state and the set of open window labels, and lets any thread emit events and
 * create, focus or close windows by posting work to the GLib main thread. attach() and detach()
 * bracket the time app_ is set; running_ gates emit and off-thread create_window. Each posted
 * lambda holds only weak_from_this, so work that runs after the host is gone, or after detach
 * cleared app_, does nothing. Label tracking uses its own mutex, so has_window answers from any
 * thread without touching the app.
 */
#include <chrono>
#include <future>

#include "app_impl.hpp"
#include "main_thread.hpp"

namespace wv::detail {

namespace {}  // namespace

HostImpl::HostImpl(std::map<std::type_index, std::shared_ptr<void>> states) : states_(std::move(states)) {}

std::shared_ptr<void> HostImpl::state_of(std::type_index type) const {
  const auto it = states_.find(type);
  // An unknown type yields nullptr; find never inserts, so lookups do not grow the map.
  return it == states_.end() ? nullptr : it->second;
}

void HostImpl::attach(AppImpl* app) {
  app_ = app;
  running_ = true;
}

void HostImpl::detach() {
  running_ = false;
  app_ = nullptr;
  // Clearing the labels makes has_window false for every label once the app has stopped.
  std::lock_guard lock(labels_mutex_);
  labels_.clear();
}

void HostImpl::label_added(const std::string& label) {
  std::lock_guard lock(labels_mutex_);
  labels_.insert(label);
}

void HostImpl::label_removed(const std::string& label) {
  std::lock_guard lock(labels_mutex_);
  labels_.erase(label);
}

void HostImpl::emit(std::string_view event, const Value& payload) {
  // Events sent after detach are dropped before the payload is even serialized.
  if (!running_) return;
  post_to_main([weak = weak_from_this(), name = std::string(event), text = to_json_text(payload)] {
    // The payload was turned into text on the calling thread; here the event is dropped if the
    // host is gone or detached.
    if (auto host = weak.lock(); host && host->app_ != nullptr) host->app_->send_event(name, text);
  });
}

tv::Expected<void, std::string> HostImpl::create_window(const WindowConfig& config) {
  // On the main thread the work runs directly: posting it and then waiting would block the only
  // thread that could run it.
  if (on_main_thread()) {
    if (app_ == nullptr) return tv::unexpected(std::string("The application is not running"));
    return app_->open_window(config);
  }
  if (!running_) return tv::unexpected(std::string("The application is not running"));
  // The promise is held through a shared_ptr because std::function needs a copyable callable and
  // std::promise is move-only.
  auto done = std::make_shared<std::promise<tv::Expected<void, std::string>>>();
  auto result = done->get_future();
  post_to_main([weak = weak_from_this(), config, done] {
    auto host = weak.lock();
    if (!host || host->app_ == nullptr) {
      done->set_value(tv::unexpected(std::string("The application is not running")));
      return;
    }
    done->set_value(host->app_->open_window(config));
  });
  // The main loop may end before it gets to the work; do not wait for ever then.
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    return tv::unexpected(std::string("The window system did not answer"));
  }
  return result.get();
}

bool HostImpl::has_window(std::string_view label) {
  std::lock_guard lock(labels_mutex_);
  return labels_.contains(label);
}

bool HostImpl::focus_window(std::string_view label) {
  // True only means the label was known; if the window closes before the posted work runs,
  // find_window finds nothing and nothing happens.
  if (!has_window(label)) return false;
  post_to_main([weak = weak_from_this(), name = std::string(label)] {
    auto host = weak.lock();
    if (!host || host->app_ == nullptr) return;
    if (auto entry = host->app_->find_window(name)) gtk_window_present(entry->window);
  });
  return true;
}

void HostImpl::close_window(std::string_view label) {
  // No label check here: an unknown label is simply ignored on the main thread.
  post_to_main([weak = weak_from_this(), name = std::string(label)] {
    auto host = weak.lock();
    if (!host || host->app_ == nullptr) return;
    if (auto entry = host->app_->find_window(name)) gtk_window_close(entry->window);
  });
}

}  // namespace wv::detail

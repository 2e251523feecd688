// The test host: the page files and the command dispatcher over HTTP on 127.0.0.1, events as
// Server-Sent Events. Stands in for the web view's transport only; dispatcher and bodies are the
// program's own.
//
//   GET  /index.html, /assets/...   the embedded page files
//   POST /invoke/NAME               body: the arguments object; 200 + JSON value, or
//                                   400 + {"error": TEXT} with the text the page would get
//   GET  /events                    every event as "event: NAME" / "data: JSON"
//
// Requests whose Host header is not 127.0.0.1:PORT, or that carry another Origin than
// http://127.0.0.1:PORT, are refused with 403. A request body above kMaxBodyBytes is refused
// with 413 (read to its end and dropped, never kept), an event stream beyond kMaxEventStreams
// with 503; a stream whose reader falls behind by kMaxQueuedEvents events or kMaxQueuedBytes
// is closed (event_hub.hpp). Every connection has a thread of its own and is kept alive between
// calls; the listening queue is the system's largest. Nothing is compressed (the client is on
// the same machine).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>

#include <tv/expected.hpp>
#include <wv/command.hpp>
#include <wv/embedded_files.hpp>
#include <wv/host.hpp>

#include "headless/event_hub.hpp"

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace telvane::headless {

inline constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 20;  // a command's arguments
inline constexpr std::size_t kMaxConnections = 512;                 // served at once
// Below kMaxConnections, so that streams never take every thread from the commands.
inline constexpr std::size_t kMaxEventStreams = 256;

// Events to every stream; windows are labels only.
class HeadlessHost final : public wv::Host {
 public:
  void emit(std::string_view event, const wv::Value& payload) override;
  tv::Expected<void, std::string> create_window(const wv::WindowConfig& config) override;
  bool has_window(std::string_view label) override;
  bool focus_window(std::string_view label) override;
  void close_window(std::string_view label) override;

  template <class T>
  void manage(std::shared_ptr<T> state) {
    std::lock_guard lk(m_);
    states_[std::type_index(typeid(T))] = std::move(state);
  }

  EventHub& events() { return hub_; }

 protected:
  std::shared_ptr<void> state_of(std::type_index type) const override;

 private:
  mutable std::mutex m_;
  std::set<std::string, std::less<>> windows_{"main"};
  std::map<std::type_index, std::shared_ptr<void>> states_;
  EventHub hub_;
};

class HeadlessServer {
 public:
  HeadlessServer(wv::EmbeddedFiles files, std::shared_ptr<HeadlessHost> host, wv::CommandHandler handler);
  ~HeadlessServer();  // stops serving and joins
  HeadlessServer(const HeadlessServer&) = delete;
  HeadlessServer& operator=(const HeadlessServer&) = delete;

  // Binds 127.0.0.1:`port` (0: any free port) and serves on a thread of its own.
  // Returns the bound port; connections are accepted from then on.
  tv::Expected<std::uint16_t, std::string> start(std::uint16_t port);
  void stop();

 private:
  void routes();
  void invoke(const std::string& name, const std::string& body, httplib::Response& res);

  wv::EmbeddedFiles files_;
  std::shared_ptr<HeadlessHost> host_;
  wv::CommandHandler handler_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> serving_ended_ = false;  // httplib's loop returned
  int listen_fd_ = -1;                       // owned by server_
  std::uint16_t port_ = 0;
};

}  // namespace telvane::headless

#include "headless/headless_host.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#include <httplib.h>
#include <tv/memory.hpp>
#include <wv/builtin.hpp>

#include "headless/connection_pool.hpp"

namespace telvane::headless {

namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// A command answer may take as long as its longest exchange; this only bounds a lost one.
constexpr auto kAnswerLimit = 10min;
constexpr auto kStreamPing = 2s;
// Chromium keeps a connection for minutes; the count only bounds a loop.
constexpr std::size_t kKeepAliveRequests = 1'000'000;
constexpr std::string_view kInvoke = "/invoke/";

// A body of known length: httplib compresses set_content bodies for every client that accepts
// it (Chromium does), at a cost far above the call's own, but never one of these.
void set_body(httplib::Response& res, std::string body, const std::string& mime) {
  auto shared = std::make_shared<const std::string>(std::move(body));
  res.set_content_provider(shared->size(), mime,
                           [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(shared->data() + offset, length);
                           });
}

void send_error(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  set_body(res, wv::to_json_text(wv::Value{{"error", text}}), "application/json");
}

const std::string kBodyTooLarge = "Request body too large: at most " + std::to_string(kMaxBodyBytes) + " bytes";

// The body, at most kMaxBodyBytes of it. A longer one is still read to its end, so that the
// connection stays in step for the next call, but dropped as it comes; one whose length says
// so httplib skips itself, and the reader then fails with status 413.
enum class Body { Read, TooLarge, Broken };
Body read_body(const httplib::Response& res, const httplib::ContentReader& reader, std::string& body) {
  bool too_large = false;
  const bool complete = reader([&](const char* data, std::size_t n) {
    if (!too_large && body.size() + n > kMaxBodyBytes) {
      too_large = true;
      std::string().swap(body);
    }
    if (!too_large) body.append(data, n);
    return true;
  });
  if (too_large || res.status == 413) return Body::TooLarge;
  return complete ? Body::Read : Body::Broken;
}

// The size of the body sent, in octets.
std::size_t send_answer(httplib::Response& res, const wv::Answer& answer) {
  if (!answer) {
    send_error(res, 400, answer.error());
    return answer.error().size();
  }
  res.status = 200;
  auto text = wv::to_json_text(*answer);
  const auto size = text.size();
  set_body(res, std::move(text), "application/json");
  return size;
}

// The built-ins a page in the headless host may call; the rest has no meaning here.
std::optional<Json> headless_builtin(const wv::BuiltinName& name) {
  const auto p = name.permission();
  if (p == "window|center" || p == "window|close" || p == "window|set_size" || p == "event|listen" ||
      p == "event|unlisten" || p == "updater|check")
    return Json(nullptr);
  return std::nullopt;
}

}  // namespace

void HeadlessHost::emit(std::string_view event, const wv::Value& payload) { hub_.emit(event, payload); }

tv::Expected<void, std::string> HeadlessHost::create_window(const wv::WindowConfig& config) {
  std::lock_guard lk(m_);
  windows_.insert(config.label);
  return {};
}

bool HeadlessHost::has_window(std::string_view label) {
  std::lock_guard lk(m_);
  return windows_.contains(label);
}

bool HeadlessHost::focus_window(std::string_view label) { return has_window(label); }

void HeadlessHost::close_window(std::string_view label) {
  std::lock_guard lk(m_);
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

std::shared_ptr<void> HeadlessHost::state_of(std::type_index type) const {
  std::lock_guard lk(m_);
  auto it = states_.find(type);
  return it == states_.end() ? nullptr : it->second;
}

HeadlessServer::HeadlessServer(wv::EmbeddedFiles files, std::shared_ptr<HeadlessHost> host, wv::CommandHandler handler)
    : files_(files),
      host_(std::move(host)),
      handler_(std::move(handler)),
      server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [] { return new ConnectionPool(kMaxConnections); };
  // Without it each answer's second segment waits for the client's delayed acknowledgement.
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(kKeepAliveRequests);
  server_->set_payload_max_length(kMaxBodyBytes);
  // The bound socket, for start() to listen on again (httplib's defaults otherwise).
  server_->set_socket_options([this](int sock) {
    httplib::default_socket_options(sock);
    listen_fd_ = sock;
  });
  routes();
}

HeadlessServer::~HeadlessServer() { stop(); }

tv::Expected<std::uint16_t, std::string> HeadlessServer::start(std::uint16_t port) {
  int bound = 0;
  if (port == 0) {
    bound = server_->bind_to_any_port("127.0.0.1");
  } else if (server_->bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) return tv::unexpected("cannot bind 127.0.0.1:" + std::to_string(port));
  // httplib listens with the backlog it was compiled with (5 in Debian's shared library), and a
  // burst of connections beyond it is reset. Listening again on the bound socket raises it.
  if (::listen(listen_fd_, SOMAXCONN) != 0) {
    const std::string why = std::strerror(errno);
    ::close(listen_fd_);  // never served: httplib's stop() closes only a socket it listens on
    return tv::unexpected("cannot listen on 127.0.0.1:" + std::to_string(bound) + ": " + why);
  }
  port_ = static_cast<std::uint16_t>(bound);
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    serving_ended_ = true;
  });
  return port_;
}

void HeadlessServer::stop() {
  host_->events().close_all();
  if (!thread_.joinable()) return;
  // httplib's stop() does nothing before its loop runs, and the loop would then never end:
  // a stop right after start waits for it. Bounded by the count.
  for (int i = 0; i < 10000 && !server_->is_running() && !serving_ended_; ++i) std::this_thread::sleep_for(1ms);
  server_->stop();
  thread_.join();
}

void HeadlessServer::routes() {
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::string own = "127.0.0.1:" + std::to_string(port_);
    if (req.get_header_value("Host") != own) {
      send_error(res, 403, "Refused: Host must be " + own);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + own) {
      send_error(res, 403, "Refused: cross-origin request");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // Every body goes through the capped reader, whatever the path or method: httplib reads a
  // body that no handler takes with a reader whole into memory.
  server_->Post(R"(/.*)",
                [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                  std::string body;
                  switch (read_body(res, reader, body)) {
                    case Body::TooLarge:
                      return send_error(res, 413, kBodyTooLarge);
                    case Body::Broken:
                      return send_error(res, 400, "Malformed command call");
                    case Body::Read:
                      break;
                  }
                  if (!req.path.starts_with(kInvoke) || req.path.size() == kInvoke.size())
                    return send_error(res, 404, "Not found: " + req.path);
                  invoke(req.path.substr(kInvoke.size()), body, res);
                });
  const auto refuse = [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string body;
    if (read_body(res, reader, body) == Body::TooLarge) return send_error(res, 413, kBodyTooLarge);
    send_error(res, 405, "Method not allowed");
  };
  server_->Put(R"(/.*)", refuse);
  server_->Patch(R"(/.*)", refuse);
  server_->Delete(R"(/.*)", refuse);

  server_->Get("/events", [this](const httplib::Request&, httplib::Response& res) {
    auto stream = host_->events().open(kMaxEventStreams);
    if (!stream) return send_error(res, 503, "Too many event streams");
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream",
        [stream, last = std::chrono::steady_clock::now()](std::size_t, httplib::DataSink& sink) mutable {
          if (stream->closed()) return false;
          auto message = stream->next(250ms);
          if (message) {
            last = std::chrono::steady_clock::now();
            return sink.write(message->data(), message->size());
          }
          if (std::chrono::steady_clock::now() - last >= kStreamPing) {
            last = std::chrono::steady_clock::now();
            return sink.write(": ping\n\n", 8);  // finds streams whose reader has gone
          }
          return !stream->closed();
        },
        [this, stream](bool) { host_->events().close(stream); });
  });

  server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    const wv::EmbeddedFile* file = wv::find_file(files_, req.path);
    if (!file) return send_error(res, 404, "Not found: " + req.path);
    auto bytes = wv::decompress(*file);
    if (!bytes) return send_error(res, 500, "Damaged page file: " + req.path);
    res.set_header("Cache-Control", "no-store");
    set_body(res, std::move(*bytes), std::string(file->mime));
  });
}

void HeadlessServer::invoke(const std::string& name, const std::string& body, httplib::Response& res) {
  Json args = body.empty() ? Json::object() : Json::parse(body, nullptr, false);
  if (args.is_discarded()) return send_error(res, 400, "Malformed command call");
  if (args.is_null()) args = Json::object();
  if (!args.is_object()) return send_error(res, 400, "invalid args for command " + name + ": expected an object");

  if (wv::is_builtin(name)) {
    auto parsed = wv::parse_builtin(name);
    auto answer = parsed ? headless_builtin(*parsed) : std::nullopt;
    if (!answer) return send_error(res, 400, "Command " + name + " not available in the headless host");
    send_answer(res, *answer);
    return;
  }

  auto promise = std::make_shared<std::promise<wv::Answer>>();
  auto answered = promise->get_future();
  wv::Responder respond([promise](wv::Answer a) { promise->set_value(std::move(a)); });
  wv::CommandCall call{name, std::move(args), "main", host_, respond};
  if (!handler_ || !handler_(std::move(call))) return send_error(res, 400, "Command " + name + " not found");
  if (answered.wait_for(kAnswerLimit) != std::future_status::ready)
    return send_error(res, 504, "No answer from command " + name);
  const auto size = send_answer(res, answered.get());
  // The answer is freed by now; its text, a block of its own when large, goes back once sent.
  tv::memory::after_answer(size);
}

}  // namespace telvane::headless

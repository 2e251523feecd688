// A plain HTTP/1.1 connection to 127.0.0.1 for the host's tests and benchmark: a request goes
// out in one write, as a browser sends a small one, and the reads are bounded by a time-out.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace telvane::testing {

struct RawResponse {
  int status = 0;
  std::string head;  // status line and headers
  std::string body;
};

class RawHttp {
 public:
  RawHttp(std::uint16_t port, std::chrono::milliseconds limit = std::chrono::seconds(10))
      : port_(port), limit_(limit), fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    if (fd_ < 0 || setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 ||
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
      close_now();
  }
  ~RawHttp() { close_now(); }
  RawHttp(RawHttp&& other) noexcept
      : port_(other.port_),
        limit_(other.limit_),
        fd_(std::exchange(other.fd_, -1)),
        buffer_(std::move(other.buffer_)) {}
  RawHttp(const RawHttp&) = delete;
  RawHttp& operator=(const RawHttp&) = delete;
  RawHttp& operator=(RawHttp&&) = delete;

  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // "METHOD PATH" with the host's own Host header; a body gets its Content-Length.
  static std::string request(std::uint16_t port, std::string_view method, std::string_view path,
                             std::string_view body = {}, std::string_view extra_headers = {}) {
    std::string r = std::string(method) + " " + std::string(path) +
                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + std::string(extra_headers);
    if (method == "POST" || !body.empty()) r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + std::string(body);
  }
  std::string request(std::string_view method, std::string_view path, std::string_view body = {},
                      std::string_view extra_headers = {}) const {
    return request(port_, method, path, body, extra_headers);
  }

  bool send(std::string_view bytes) {
    while (open() && !bytes.empty()) {
      const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return open();
  }

  // The status line and headers of the next response.
  std::optional<RawResponse> head() {
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return std::nullopt;
    RawResponse r;
    r.head = buffer_.substr(0, end + 4);
    buffer_.erase(0, end + 4);
    if (r.head.size() < 12 || !r.head.starts_with("HTTP/1.1 ")) return std::nullopt;
    r.status = std::stoi(r.head.substr(9, 3));
    return r;
  }

  // The next whole response, whose body has a Content-Length.
  std::optional<RawResponse> response() {
    auto r = head();
    if (!r) return std::nullopt;
    const auto at = r->head.find("Content-Length: ");
    const std::size_t length = at == std::string::npos ? 0 : std::stoul(r->head.substr(at + 16));
    while (buffer_.size() < length)
      if (!fill()) return std::nullopt;
    r->body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    return r;
  }

  // Reads and drops everything up to the end of the connection: false when it did not end
  // within the time-out of one read.
  bool until_closed() {
    while (fill()) buffer_.clear();
    return eof_;
  }

 private:
  bool fill() {
    if (!open() || eof_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit_.count())) != 1) return false;
    char chunk[16384];
    const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  void close_now() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::uint16_t port_;
  std::chrono::milliseconds limit_;
  int fd_;
  std::string buffer_;
  bool eof_ = false;
};

}  // namespace telvane::testing

// What the headless host adds to a command: a no-op command, read_tags and a trend page of 60
// records against a device on loopback, each called straight through the dispatcher and through
// the host over HTTP as Chromium calls it (one kept-alive connection with TCP_NODELAY, every
// encoding accepted), and with a new connection per call; the trend page's answer alone; and the
// page's script as a page load fetches it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <bacnet/services/read_property.hpp>
#include <bacnet/services/read_property_multiple.hpp>
#include <pq_bacnet/trend.hpp>
#include <rt/runtime.hpp>
#include <telvane/page_files.hpp>
#include <wv/json.hpp>

#include "codec_frames.hpp"
#include "dispatcher.hpp"
#include "fake_device.hpp"
#include "headless/headless_host.hpp"
#include "raw_http.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
namespace pt = pq_bacnet::testing;

constexpr int kTags = 5;
constexpr std::uint32_t kDeviceId = 100;

// Answers ReadProperty and ReadPropertyMultiple for any object: the Device's identifier and
// APDU limits where asked, 21.5 for everything else.
bacnet::Value property_value(const bacnet::ObjectId& object, std::uint32_t property) {
  switch (property) {
    case 75:
      return object;  // Object_Identifier
    case 62:
      return std::uint64_t{1476};  // Max_APDU_Length_Accepted
    case 107:
      return bacnet::Enumerated{3};  // Segmentation_Supported: none
    default:
      return 21.5f;
  }
}

void answer(pt::FakeDevice& d, const pt::Incoming& in) {
  if (!pt::is_request(in)) return;
  const auto apdu = *in.apdu();
  const auto data = in.service_data();
  if (apdu.service_choice == 12) {
    auto rp = bacnet::decode_read_property_request(data);
    if (!rp) return;
    auto ack = bacnet::encode_read_property_ack(
        {rp->object, rp->property, rp->array_index, {property_value(rp->object, rp->property)}});
    if (ack) d.send(in.from, pt::complex_ack(apdu.invoke_id, 12, *ack));
  } else if (apdu.service_choice == 14) {
    auto specs = bacnet::decode_read_property_multiple_request(data);
    if (!specs) return;
    std::vector<bacnet::ReadAccessResult> results;
    for (const auto& spec : *specs) {
      auto& r = results.emplace_back(bacnet::ReadAccessResult{spec.object, {}});
      for (const auto& p : spec.properties)
        r.results.push_back(
            {p.property, p.array_index, std::vector<bacnet::Value>{property_value(spec.object, p.property)}});
    }
    auto ack = bacnet::encode_read_property_multiple_ack(results);
    if (ack) d.send(in.from, pt::complex_ack(apdu.invoke_id, 14, *ack));
  } else if (apdu.service_choice == 26) {
    static const bacnet::Bytes page = bacnet::bench::read_range_ack_60();  // whatever range is asked
    d.send(in.from, pt::complex_ack(apdu.invoke_id, 26, page));
  }
}

asio::awaitable<telvane::Reply> no_op(telvane::CommandContext, std::vector<telvane::ArgValue>) {
  co_return telvane::ReplyValue(Json(false));
}

// One dispatcher and its host on an ephemeral port.
struct Setup {
  explicit Setup(const telvane::BodyRegistry& bodies) : dispatcher(runtime, state, bodies) {
    auto p = server.start(0);
    port = p ? *p : 0;
  }

  wv::Answer call(const std::string& name, Json args) const {
    auto promise = std::make_shared<std::promise<wv::Answer>>();
    auto answered = promise->get_future();
    dispatcher(wv::CommandCall{name, std::move(args), "main", host,
                               wv::Responder([promise](wv::Answer a) { promise->set_value(std::move(a)); })});
    if (answered.wait_for(20s) != std::future_status::ready) return tv::unexpected(std::string("no answer"));
    return answered.get();
  }

  rt::Runtime runtime{};
  std::shared_ptr<telvane::AppState> state = std::make_shared<telvane::AppState>();
  std::shared_ptr<telvane::headless::HeadlessHost> host = std::make_shared<telvane::headless::HeadlessHost>();
  telvane::Dispatcher dispatcher;
  telvane::headless::HeadlessServer server{telvane::page_files(), host, dispatcher.handler()};
  std::uint16_t port = 0;
};

const telvane::BodyRegistry& no_op_bodies() {
  static telvane::BodyRegistry bodies;
  static const bool added = bodies.add_erased("sim_status", {}, &no_op).has_value();
  (void)added;
  return bodies;
}

Setup& no_op_setup() {
  static Setup setup(no_op_bodies());
  return setup;
}

// The real bodies, connected to a device on loopback.
struct Connected {
  pt::FakeDevice device{&answer};
  Setup setup{telvane::body_registry()};
  std::optional<std::string> failure;
  Connected() {
    Json config = {{"id", "bench"}, {"ip", "127.0.0.1"}, {"port", device.port()}, {"device_id", kDeviceId}};
    auto connected = setup.call("connect", {{"config", config}});
    if (!connected) failure = "connect: " + connected.error();
  }
};

Connected& connected() {
  static Connected c;
  return c;
}

Json read_tags_args() {
  Json tags = Json::array();
  for (int i = 0; i < kTags; ++i) {
    std::string name = "t";  // appended: GCC 12 at -O3 warns falsely on "t" + number
    name += std::to_string(i);
    tags.push_back({{"name", name}, {"object_type", "analogValue"}, {"object_instance", i}});
  }
  return {{"tags", tags}};
}

void direct(benchmark::State& state, Setup& setup, const std::string& name, const Json& args) {
  for (auto _ : state) {
    auto a = setup.call(name, args);
    if (!a) return state.SkipWithError(a.error().c_str());
    benchmark::DoNotOptimize(a);
  }
}

enum class Connection { KeptAlive, NewEachCall };

// What Chromium asks of 127.0.0.1 besides the request itself.
constexpr std::string_view kBrowserHeaders =
    "Accept: */*\r\nAccept-Encoding: gzip, deflate, br, zstd\r\nContent-Type: application/json\r\n";

// Each request in one write, as Chromium sends a small one; like Chromium, a request that
// meets a connection the host has closed goes again on a new one.
void round_trips(benchmark::State& state, std::uint16_t port, std::string_view method, const std::string& path,
                 const std::string& body, int status, Connection how) {
  // On the heap: in a std::optional, GCC 12 at -O3 warns falsely that the closed socket is unset.
  std::unique_ptr<telvane::testing::RawHttp> kept;
  auto once = [&]() -> std::optional<telvane::testing::RawResponse> {
    if (!kept || how == Connection::NewEachCall) kept = std::make_unique<telvane::testing::RawHttp>(port);
    if (!kept->send(kept->request(method, path, body, kBrowserHeaders))) return std::nullopt;
    return kept->response();
  };
  for (auto _ : state) {
    auto r = once();
    if (!r) {
      kept.reset();
      r = once();
    }
    if (!r) return state.SkipWithError("no answer");
    if (r->status != status)
      return state.SkipWithError(("status " + std::to_string(r->status) + ": " + r->body).c_str());
    benchmark::DoNotOptimize(r->body);
  }
}

void through_host(benchmark::State& state, Setup& setup, const std::string& name, const Json& args, Connection how) {
  round_trips(state, setup.port, "POST", "/invoke/" + name, args.dump(), 200, how);
}

void BM_NoOpDirect(benchmark::State& state) { direct(state, no_op_setup(), "sim_status", Json::object()); }
void BM_NoOpThroughHost(benchmark::State& state) {
  through_host(state, no_op_setup(), "sim_status", Json::object(), Connection::KeptAlive);
}
void BM_NoOpThroughHostNewConnection(benchmark::State& state) {
  through_host(state, no_op_setup(), "sim_status", Json::object(), Connection::NewEachCall);
}

void BM_ReadTagsDirect(benchmark::State& state) {
  auto& c = connected();
  if (c.failure) return state.SkipWithError(c.failure->c_str());
  direct(state, c.setup, "read_tags", read_tags_args());
}
void BM_ReadTagsThroughHost(benchmark::State& state) {
  auto& c = connected();
  if (c.failure) return state.SkipWithError(c.failure->c_str());
  through_host(state, c.setup, "read_tags", read_tags_args(), Connection::KeptAlive);
}

// A page of the trend-log dialog; straight through the dispatcher with the answer's text written,
// as the web view sends it.
const Json kTrendPage = {{"objectInstance", 1}, {"startIndex", 1000}, {"count", -60}};

void BM_TrendPageDirect(benchmark::State& state) {
  auto& c = connected();
  if (c.failure) return state.SkipWithError(c.failure->c_str());
  for (auto _ : state) {
    auto a = c.setup.call("read_trend_log", kTrendPage);
    if (!a) return state.SkipWithError(a.error().c_str());
    auto text = wv::to_json_text(*a);
    benchmark::DoNotOptimize(text);
  }
}
void BM_TrendPageThroughHost(benchmark::State& state) {
  auto& c = connected();
  if (c.failure) return state.SkipWithError(c.failure->c_str());
  through_host(state, c.setup, "read_trend_log", kTrendPage, Connection::KeptAlive);
}

// The same page's answer without the exchange: the body's reply, as the dispatcher takes it and
// the web view writes its text.
void BM_TrendPageAnswer(benchmark::State& state) {
  const auto page = pq_bacnet::trend::parse_read_range_answer(1, bacnet::bench::read_range_ack_60());
  for (auto _ : state) {
    auto text = wv::to_json_text(telvane::reply::of(page).take());
    benchmark::DoNotOptimize(text);
  }
}

// The HTTP round trip alone: a page file that does not exist.
void BM_NoCommandThroughHost(benchmark::State& state) {
  round_trips(state, no_op_setup().port, "GET", "/assets/none.js", "", 404, Connection::KeptAlive);
}

// A page load's biggest file, the entry script.
void BM_PageScriptThroughHost(benchmark::State& state) {
  const auto files = telvane::page_files();
  const auto largest = std::ranges::max_element(files, {}, [](const wv::EmbeddedFile& f) { return f.brotli.size(); });
  round_trips(state, no_op_setup().port, "GET", std::string(largest->path), "", 200, Connection::KeptAlive);
}

}  // namespace

BENCHMARK(BM_NoOpDirect)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoCommandThroughHost)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoOpThroughHost)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoOpThroughHostNewConnection)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadTagsDirect)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadTagsThroughHost)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrendPageDirect)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrendPageThroughHost)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrendPageAnswer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageScriptThroughHost)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// Codec throughput: ns per operation for the frames the program handles most.
#include <benchmark/benchmark.h>

#include "bacnet/apdu.hpp"
#include "bacnet/datagram.hpp"
#include "bacnet/property.hpp"
#include "bacnet/services/cov.hpp"
#include "bacnet/services/object_list.hpp"
#include "bacnet/services/read_property_multiple.hpp"
#include "bacnet/services/read_range.hpp"
#include "bacnet/services/who_is.hpp"
#include "codec_frames.hpp"

namespace {

using namespace bacnet;

// Twenty property identifiers shared by the two ReadPropertyMultiple benchmarks; DecodeRpmAck20
// indexes it with i from 0 to 19, so it must keep at least 20 entries.
constexpr std::uint32_t kDeviceProperties[] = {77, 121, 120, 70, 44,  12, 28, 58, 98, 139,
                                               97, 96,  112, 62, 107, 11, 73, 57, 56, 155};

// The specification for object {8, 100} with all 20 properties is built once before the timed
// loop, so only the encoding is measured.
void EncodeRpmRequest20(benchmark::State& state) {
  ReadAccessSpecification spec{{8, 100}, {}};
  for (std::uint32_t p : kDeviceProperties) spec.properties.push_back({p, {}});
  for (auto _ : state) {
    auto r = encode_read_property_multiple_request({&spec, 1});
    // DoNotOptimize keeps the result alive, so the compiler cannot drop the call whose time is
    // measured.
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(EncodeRpmRequest20);

// Twenty values cycle through four kinds by i % 4 (0 text, 1 unsigned, 2 Enumerated, 3 REAL),
// giving five of each, so the decoder meets every kind in one ACK.
void DecodeRpmAck20(benchmark::State& state) {
  ReadAccessResult res{{8, 100}, {}};
  for (std::size_t i = 0; i < 20; ++i) {
    std::vector<Value> v;
    switch (i % 4) {
      case 0:
        v = {std::string("Device name text")};
        break;
      case 1:
        v = {std::uint64_t{1476}};
        break;
      case 2:
        v = {Enumerated{3}};
        break;
      default:
        v = {21.5f};
        break;
    }
    res.results.push_back({kDeviceProperties[i], {}, std::move(v)});
  }
  // The ACK is encoded once outside timing, and the result is dereferenced without a check, so
  // this set of values must always encode.
  const Bytes ack = *encode_read_property_multiple_ack({&res, 1});
  for (auto _ : state) {
    auto r = decode_read_property_multiple_ack(ack);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(DecodeRpmAck20);

void DecodeIAmDatagram(benchmark::State& state) {
  // Each iteration runs the whole receive path (unwrap under the at_most rule, APDU header, then
  // decode_i_am) and dereferences each step unchecked, so this frame must pass all three.
  const Bytes frame = {0x81, 0x0A, 0x00, 0x14, 0x01, 0x00, 0x10, 0x00, 0xC4, 0x02,
                       0x00, 0x00, 0x64, 0x22, 0x01, 0xE0, 0x91, 0x03, 0x21, 0x00};
  for (auto _ : state) {
    auto d = unwrap_datagram(frame, BvlcLength::at_most);
    auto a = decode_apdu(d->apdu);
    auto i = decode_i_am(a->data);
    benchmark::DoNotOptimize(i);
  }
}
BENCHMARK(DecodeIAmDatagram);

// A Device's Object_List of 200 identifiers in one ReadPropertyMultiple-ACK.
void DecodeObjectList200(benchmark::State& state) {
  std::vector<Value> ids{ObjectId{8, 100}};
  // After the Device's own identifier, i from 0 to 198 gives type 0 when i % 3 == 0 (67 of them)
  // and type 2 otherwise (132), for 200 identifiers in all.
  for (std::uint32_t i = 0; i < 199; ++i) ids.push_back(ObjectId{i % 3 == 0 ? 0u : 2u, i});
  const ReadAccessResult res{{8, 100}, {{property::object_list, {}, std::move(ids)}}};
  const Bytes ack = *encode_read_property_multiple_ack({&res, 1});
  for (auto _ : state) {
    auto r = decode_object_list_rpm_ack(ack);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(DecodeObjectList200);

void DecodeCovNotification(benchmark::State& state) {
  // Built once from codec_frames.hpp outside the loop; only the decode is timed.
  const Bytes data = bench::cov_notification();
  for (auto _ : state) {
    auto r = decode_cov_notification(data);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(DecodeCovNotification);

void DecodeReadRangeAck60(benchmark::State& state) {
  const Bytes data = bench::read_range_ack_60();
  for (auto _ : state) {
    auto r = decode_read_range_ack(data);
    // Two stages are timed together: the ACK envelope, then its item_data into records; r is
    // dereferenced unchecked.
    auto records = decode_log_records(r->item_data);
    benchmark::DoNotOptimize(records);
  }
}
BENCHMARK(DecodeReadRangeAck60);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();

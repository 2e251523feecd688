#include "frame.hpp"

#include <bacnet/bvlc.hpp>
#include <bacnet/npdu.hpp>

namespace pq_bacnet::device {

bacnet::Result<bacnet::Bytes> wrap_apdu_unicast(bacnet::ByteSpan apdu) {
  bacnet::Bytes npdu;
  npdu.reserve(2 + apdu.size());
  if (auto r = bacnet::encode_npdu(npdu, bacnet::Npdu{}); !r) return tv::unexpected(r.error());
  npdu.insert(npdu.end(), apdu.begin(), apdu.end());
  return bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, npdu);
}

}  // namespace pq_bacnet::device

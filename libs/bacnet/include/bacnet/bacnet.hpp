// The BACnet protocol library (ANSI/ASHRAE 135), codec half (tv::bacnet): bytes to structures
// and back, with no sockets, threads, clocks or JSON.
//
//   error.hpp       Bytes, ByteSpan, Error and Result<T> (every decoder returns one)
//   object_id.hpp   ObjectId and its 10/22-bit packing (out-of-range values are refused)
//   values.hpp      Value: the 13 application kinds plus Unknown; character sets to UTF-8
//   tags.hpp        tag encoders (shortest forms) and TagReader, a bounded tag walker
//   bvlc.hpp        BACnet/IP virtual link control
//   npdu.hpp        network header, routing fields, network-layer messages
//   datagram.hpp    unwrap_datagram: a received datagram's BVLC, network header and APDU
//   apdu.hpp        the eight PDU types incl. segmented forms; ACK/Error/Reject/Abort encoders
//   tables.hpp      object types, properties, units with symbols, vendors, errors, reasons
//   property.hpp    property identifiers by name (bacnet::property::present_value)
//   services/*.hpp  ReadProperty, ReadPropertyMultiple, WriteProperty, Who-Is/I-Am, COV,
//                   ReadRange and log records, alarms and events, time stamps, schedule
//                   types, the Object_List codec
//
// Sockets are the separate tv::bacnet_datalink: endpoint.hpp (numeric socket addresses) and
// udp_socket.hpp (the one UDP socket type).
#pragma once

#include "bacnet/apdu.hpp"
#include "bacnet/bvlc.hpp"
#include "bacnet/datagram.hpp"
#include "bacnet/error.hpp"
#include "bacnet/npdu.hpp"
#include "bacnet/object_id.hpp"
#include "bacnet/property.hpp"
#include "bacnet/services/alarms.hpp"
#include "bacnet/services/cov.hpp"
#include "bacnet/services/object_list.hpp"
#include "bacnet/services/read_property.hpp"
#include "bacnet/services/read_property_multiple.hpp"
#include "bacnet/services/read_range.hpp"
#include "bacnet/services/schedule.hpp"
#include "bacnet/services/time_stamp.hpp"
#include "bacnet/services/who_is.hpp"
#include "bacnet/services/write_property.hpp"
#include "bacnet/tables.hpp"
#include "bacnet/tags.hpp"
#include "bacnet/values.hpp"

/*
 * Defines the client's invoke-id counter, starting at 0, and the exchange row all client requests
 * use.
 */
#include "client/client_exchange.hpp"

namespace pq_bacnet::client {

exchange::InvokeCounter NEXT_INVOKE_ID{0};
const exchange::Row kClientRow{
    &NEXT_INVOKE_ID, std::nullopt, std::nullopt, true, "Send: ", "Recv: ", "BACnet confirmed request timeout for "};

}  // namespace pq_bacnet::client

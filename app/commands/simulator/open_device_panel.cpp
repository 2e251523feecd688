#include <rt/spawn_blocking.hpp>
#include <wv/host.hpp>

#include "commands/command_api.hpp"
#include "commands/simulator/device_panel.hpp"

namespace telvane {

namespace {

// Brings an open panel to the front; false when there is none.
bool focus_panel(wv::Host& host) {
  if (!host.has_window(simulator::kDevicePanelLabel)) return false;
  host.focus_window(simulator::kDevicePanelLabel);
  return true;
}

}  // namespace

asio::awaitable<Reply> open_device_panel(CommandContext ctx) {
  if (!ctx.host) co_return tv::unexpected(std::string("create window: no application to open it in"));
  if (focus_panel(*ctx.host)) co_return reply::null();
  // Creating waits for the window system on the main thread: blocking work.
  auto work = [host = ctx.host] { return host->create_window(simulator::device_panel_window()); };
  auto created = co_await rt::spawn_blocking(*ctx.runtime, std::move(work));
  if (!created) co_return tv::unexpected(rt::join_text(created.error()));
  // A call alongside this one may have opened it first: one window, as asked.
  if (!*created && !focus_panel(*ctx.host)) co_return tv::unexpected("create window: " + created->error());
  co_return reply::null();
}

}  // namespace telvane

TELVANE_COMMAND(open_device_panel, telvane::open_device_panel);

#include "command_table.hpp"

namespace telvane {

namespace {

#include "command_rows.inc"  // kArgs and kCommands, generated from contract/commands.tsv

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* find_command(std::string_view name) {
  for (const auto& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace telvane

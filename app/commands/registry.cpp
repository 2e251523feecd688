// The command files register into body_registry() at start; this file anchors the library.
#include "commands/command_api.hpp"

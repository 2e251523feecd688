// Must not compile with -Werror=unused-result: a dropped result is a fault the build catches.
#include "tv/expected.hpp"

tv::TextResult<int> parse() { return 1; }
tv::TextResult<void> store() { return {}; }

int main() {
  parse();
  store();
}

#include <gtest/gtest.h>

#include "test_bundle.hpp"
#include "wv/pages.hpp"

namespace {

constexpr std::string_view kDev = "http://localhost:1420/";

TEST(Pages, OwnPagesAreTheBundlesAndOnlyWithADevelopmentServerItsOrigin) {
  struct Case {
    const char* uri;
    bool plain;  // in a build without a development server
    bool dev;    // in one with kDev
  };
  for (const auto& c : {
           Case{"telvane://app/index.html", true, true},
           Case{"telvane://app/index.html#/sim", true, true},
           Case{"http://localhost:1420/", false, true},
           Case{"http://localhost:1420/#/sim", false, true},
           Case{"http://localhost:1420/src/main.tsx?t=1", false, true},
           Case{"http://localhost:1420", false, false},  // WebKit always shows the root's "/"
           Case{"http://localhost:14200/", false, false},
           Case{"http://localhost:1420.example.invalid/", false, false},
           Case{"http://localhost:1420@example.invalid/", false, false},
           Case{"https://localhost:1420/", false, false},
           Case{"http://127.0.0.1:1420/", false, false},
           Case{"http://localhost/", false, false},
           Case{"ws://localhost:1420/", false, false},
           Case{"telvane://other/index.html", false, false},
           Case{"file:///etc/hostname", false, false},
           Case{"", false, false},
       }) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(wv::is_own_page(c.uri, ""), c.plain);
    EXPECT_EQ(wv::is_own_page(c.uri, kDev), c.dev);
  }
  // A root without its "/" would let in every port that starts with its digits.
  EXPECT_FALSE(wv::is_own_page("http://localhost:14200/", "http://localhost:1420"));
}

TEST(Pages, AWindowLoadsItsPageFromTheBundleOrTheDevelopmentServer) {
  static const wv::test::TestBundle bundle({{"/index.html", "text/html", "<!doctype html>"}});
  struct Case {
    const char* url;
    const char* plain;
    const char* dev;
  };
  for (const auto& c : {
           Case{"index.html", "telvane://app/index.html", "http://localhost:1420/"},
           Case{"index.html#/sim", "telvane://app/index.html#/sim", "http://localhost:1420/#/sim"},
           Case{"/index.html?x=1#/sim", "telvane://app/index.html?x=1#/sim", "http://localhost:1420/?x=1#/sim"},
           Case{"#/sim", "telvane://app/#/sim", "http://localhost:1420/#/sim"},
       }) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(wv::page_address(bundle.files(), "", c.url).value_or("refused"), c.plain);
    EXPECT_EQ(wv::page_address(bundle.files(), kDev, c.url).value_or("refused"), c.dev);
  }
  for (const auto* url : {"http://localhost:1420/", "//example.invalid/index.html", "other.html", "file:///x"}) {
    SCOPED_TRACE(url);
    for (const auto dev : {std::string_view(), kDev}) EXPECT_FALSE(wv::page_address(bundle.files(), dev, url));
  }
}

}  // namespace

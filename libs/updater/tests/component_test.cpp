/*
 * Runs the updater component end to end against a local HTTPS server. Each test publishes a signed
 * archive and builds a Component aimed at the server and at an installed folder holding VERSION
 * 1.1.0. It then drives the component through the same builtin calls a page would make. Answers
 * come back through a promise and are read back from their JSON text, progress messages land in a
 * shared log through RecordingChannel, and each channel id the component asks for is recorded.
 * Tests are skipped when minisign or openssl is missing.
 */
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "https_server.hpp"
#include "updater/bundle.hpp"
#include "updater/component.hpp"
#include "updater/release.hpp"

namespace {

namespace fs = std::filesystem;
using namespace updater_test;

// Takes the place of a page's channel by appending each message, as JSON, to a log shared with the
// fixture.
class RecordingChannel : public wv::Channel {
 public:
  explicit RecordingChannel(std::shared_ptr<std::vector<nlohmann::json>> log) : log_(std::move(log)) {}
  void send(const wv::Value& message) override { log_->push_back(nlohmann::json(message)); }  // one worker thread

 private:
  std::shared_ptr<std::vector<nlohmann::json>> log_;
};

class UpdaterComponent : public testing::Test {
 protected:
  void SetUp() override {
    // Skipped, not failed, when the tools for signing or for certificates are absent.
    if (!have_tool("minisign")) GTEST_SKIP() << "minisign is not installed";
    server_ = HttpsServer::start(dir_.path());
    if (!server_) GTEST_SKIP() << "no openssl to make the test certificates";
    keys_ = make_key_pair(dir_.path(), "release");
    installed_ = dir_.path() / "apps" / "Telvane";
    fs::create_directories(installed_);
    // The installed copy reports 1.1.0, matching current_version in component(), and carries the
    // bundle marker.
    write_text(installed_ / "VERSION", "1.1.0");
    write_text(installed_ / updater::kBundleMarker, "");
    archive_ = dir_.path() / "Telvane-1.2.0.tar.gz";
    // One top folder holding the marker and VERSION 1.2.0, so reading 1.2.0 from the installed
    // VERSION afterwards shows the new copy was swapped in.
    const auto data = make_tar_gz({{Entry::dir, "Telvane-1.2.0/", ""},
                                   {Entry::file, std::string("Telvane-1.2.0/") + updater::kBundleMarker, ""},
                                   {Entry::file, "Telvane-1.2.0/VERSION", "1.2.0"}});
    write_text(archive_, std::string(data.begin(), data.end()));
    // The first and most specific key from platform_keys; the check test expects it among the raw
    // platforms.
    key_ = updater::platform_keys(updater::build_platform()).front();
  }

  std::unique_ptr<updater::Component> component(const std::string& pubkey) {
    updater::ComponentSettings s;
    // The template uses literal placeholders; check_path() builds the same path with them filled
    // in.
    s.endpoints = {server_->url("/update/{{target}}/{{arch}}/{{current_version}}")};
    s.pubkey = pubkey;
    s.current_version = "1.1.0";
    s.installed_dir = installed_;
    // A pkexec path the fixture never creates.
    s.pkexec = dir_.path() / "no-pkexec";
    s.ca_file = server_->ca_file();
    return std::make_unique<updater::Component>(s);
  }

  // The answer read back from the text the page would get.
  tv::TextResult<wv::Value> call(updater::Component& c, const std::string& command,
                                 nlohmann::json args = nlohmann::json::object()) {
    auto promise = std::make_shared<std::promise<wv::Answer>>();
    auto answer = promise->get_future();
    wv::BuiltinCall call;
    call.command = command;
    call.args = std::move(args);
    call.window_label = "main";
    // Records each channel id the component opens and hands back a channel that writes to the
    // shared log.
    call.channel = [this](std::uint64_t id) {
      channel_ids_.push_back(id);
      return std::make_unique<RecordingChannel>(messages_);
    };
    // The responder fulfils the promise, so the answer can arrive from another thread while call
    // waits on the future.
    call.respond = wv::Responder([promise](wv::Answer a) { promise->set_value(std::move(a)); });
    c.handle(std::move(call));
    // The 30-second wait makes a hung component fail the test; get() below still blocks if no
    // answer ever comes.
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto got = answer.get();
    if (!got) return tv::unexpected(std::move(got.error()));
    // Goes through JSON text so the test sees exactly what a page would receive.
    return wv::Value::parse(wv::to_json_text(*got));
  }

  std::string check_path() const {
    return "/update/" + updater::build_platform().target + "/" + updater::build_platform().arch + "/1.1.0";
  }

  TempDir dir_;
  std::unique_ptr<HttpsServer> server_;
  KeyPair keys_;
  fs::path installed_, archive_;
  std::string key_;
  std::vector<std::uint64_t> channel_ids_;
  std::shared_ptr<std::vector<nlohmann::json>> messages_ = std::make_shared<std::vector<nlohmann::json>>();
};

TEST_F(UpdaterComponent, ChecksDownloadsVerifiesAndInstalls) {
  publish_release(*server_, keys_, archive_, "1.2.0", check_path(), key_);
  auto c = component(keys_.configured);
  auto found = call(*c, "check");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ((*found)["version"], "1.2.0");
  EXPECT_EQ((*found)["current_version"], "1.1.0");
  EXPECT_EQ((*found)["notes"], "Release 1.2.0");
  EXPECT_EQ((*found)["pub_date"], "2024-06-01T12:00:00Z");
  EXPECT_TRUE((*found)["raw"]["platforms"].contains(key_));

  // Channel 7 is the id the component must ask for, and download progress is sent through it.
  auto done = call(*c, "download_and_install", {{"channel", 7}});
  ASSERT_TRUE(done) << done.error();
  EXPECT_TRUE(done->is_null());
  EXPECT_EQ(read_text(installed_ / "VERSION"), "1.2.0");
  EXPECT_EQ(channel_ids_, std::vector<std::uint64_t>{7});
  ASSERT_GE(messages_->size(), 3u);
  const auto size = fs::file_size(archive_);
  // Expected sequence: Started carrying the archive size, one or more Progress events whose chunk
  // lengths add up to that size, then Finished with empty data.
  EXPECT_EQ(messages_->front(), (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", size}}}}));
  EXPECT_EQ(messages_->back(), (nlohmann::json{{"event", "Finished"}, {"data", nlohmann::json::object()}}));
  std::uint64_t received = 0;
  for (std::size_t i = 1; i + 1 < messages_->size(); ++i) {
    ASSERT_EQ((*messages_)[i]["event"], "Progress");
    received += (*messages_)[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(received, size);
}

TEST_F(UpdaterComponent, SeparateDownloadThenInstall) {
  publish_release(*server_, keys_, archive_, "1.2.0", check_path(), key_);
  auto c = component(keys_.configured);
  // Fails before any check or download, since nothing is there to install.
  EXPECT_FALSE(call(*c, "install"));  // nothing downloaded yet
  ASSERT_TRUE(call(*c, "check"));
  ASSERT_TRUE(call(*c, "download", {{"channel", 1}}));
  // A download on its own leaves the installed copy untouched.
  EXPECT_EQ(read_text(installed_ / "VERSION"), "1.1.0");
  ASSERT_TRUE(call(*c, "install"));
  EXPECT_EQ(read_text(installed_ / "VERSION"), "1.2.0");
}

TEST_F(UpdaterComponent, NoUpdateAnswersNull) {
  // A 204 answer means no update: check answers null, and a later download has nothing to fetch.
  server_->set(check_path(), {204});
  auto c = component(keys_.configured);
  auto r = call(*c, "check");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->is_null());
  EXPECT_FALSE(call(*c, "download_and_install", {{"channel", 2}}));
}

TEST_F(UpdaterComponent, ArchiveSignedByAnotherKeyIsNotInstalled) {
  publish_release(*server_, keys_, archive_, "1.2.0", check_path(), key_);
  // The component trusts a freshly made key, not the one that signed the archive.
  auto c = component(make_key_pair(dir_.path(), "other").configured);
  ASSERT_TRUE(call(*c, "check"));
  auto r = call(*c, "download_and_install", {{"channel", 3}});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("signature"), std::string::npos) << r.error();
  EXPECT_EQ(read_text(installed_ / "VERSION"), "1.1.0");
}

// The description offers 1.2.0, the signature vouches for 1.0.0: neither the download nor the
// install step takes the description's word for it.
TEST_F(UpdaterComponent, AnOlderSignedArchiveIsNotInstalled) {
  publish_release(*server_, keys_, archive_, "1.2.0", check_path(), key_, "1.0.0");
  auto c = component(keys_.configured);
  ASSERT_TRUE(call(*c, "check"));
  // Both commands refuse the archive, and neither leaves anything behind for install to pick up.
  for (const char* command : {"download_and_install", "download"}) {
    auto r = call(*c, command, {{"channel", 4}});
    ASSERT_FALSE(r) << command;
    EXPECT_EQ(r.error(), "the update's version 1.0.0 is not newer than the installed 1.1.0") << command;
    EXPECT_FALSE(call(*c, "install")) << command;
    EXPECT_EQ(read_text(installed_ / "VERSION"), "1.1.0") << command;
  }
}

TEST_F(UpdaterComponent, RefusesCallsWithoutChannelOrUnknown) {
  auto c = component(keys_.configured);
  EXPECT_FALSE(call(*c, "download_and_install"));
  // A channel id given as a string is refused like a missing one.
  EXPECT_FALSE(call(*c, "download_and_install", {{"channel", "1"}}));
  EXPECT_FALSE(call(*c, "remove_everything"));
  // The component registers under the name "updater".
  EXPECT_EQ(c->name(), "updater");
}

}  // namespace

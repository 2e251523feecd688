// Test-only host: a `main` window with the test page, a few program commands the page
// drives, and a component with a channel. It prints what the page reports.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "test_bundle.hpp"
#include "wv/app.hpp"
#include "wv/channel_messages.hpp"

namespace wv::test {
// Supplies the files that the static bundle in main is built from.
std::vector<PageFile> test_page_files();  // test_page.cpp
}

namespace {

// Threads started for calls; joined when the host ends.
struct Workers {
  // Guards threads, because start is called from command handling while main clears the vector at
  // shutdown.
  std::mutex m;
  // Each std::jthread joins when it is destroyed, so clearing this vector waits for every worker
  // to finish.
  std::vector<std::jthread> threads;
  template <class F>
  void start(F&& f) {
    std::lock_guard lock(m);
    threads.emplace_back(std::forward<F>(f));
  }
};

// Flushing after each line lets a process reading this output through a pipe see each line at
// once, since a non-terminal stdout is otherwise buffered.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class EchoComponent final : public wv::Component {
 public:
  std::string_view name() const override { return "echo"; }
  void handle(wv::BuiltinCall call) override {
    // Any other command, a missing channel, or a channel that is not an unsigned number gets an
    // error answer rather than an exception from get.
    if (call.command != "stream" || !call.args.contains("channel") || !call.args["channel"].is_number_unsigned()) {
      call.respond(tv::unexpected(std::string("bad echo call")));
      return;
    }
    auto channel = call.channel(call.args["channel"].get<std::uint64_t>());
    // Three messages are sent in order on the channel, all before the call is answered with the
    // caller's window label.
    channel->send(wv::download_started(1000));
    channel->send(wv::download_progress(333));
    channel->send(wv::download_finished());
    call.respond(nlohmann::json{{"window", call.window_label}});
  }
};

// Labels of a menu model: "Top" for a submenu, then "Top/Item" for its items.
void menu_labels(GMenuModel* model, const std::string& prefix, nlohmann::json& out) {
  // For a submenu "File" holding "Quit", this yields "File" then "File/Quit". An unlabelled
  // section adds no prefix, so its items stay under the parent's path.
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    gchar* label = nullptr;
    // With the "s" format, the string is copied into label and must be freed. If the item has no
    // label attribute, label stays null.
    g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
    const std::string name = label != nullptr ? prefix + label : std::string();
    if (label != nullptr) out.push_back(name);
    g_free(label);
    for (const char* link : {G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU}) {
      if (GMenuModel* child = g_menu_model_get_item_link(model, i, link)) {
        menu_labels(child, name.empty() ? prefix : name + "/", out);
        // g_menu_model_get_item_link returns a new reference, which is dropped once the child has
        // been walked.
        g_object_unref(child);
      }
    }
  }
}

// A window icon of four coloured quarters.
std::span<const std::uint8_t> test_icon() {
  // Built once, in row-major RGBA order, 32 by 32 pixels at 4 bytes each. For example, (x=20, y=5)
  // is red, (3, 3) is blue, (3, 20) is green and (20, 20) is white.
  static const auto pixels = [] {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const bool right = x >= 16;
        const bool low = y >= 16;
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(right ? 255 : 0), static_cast<std::uint8_t>(low ? 255 : 0),
                                 static_cast<std::uint8_t>(right == low ? 255 : 0), 255});
      }
    }
    return rgba;
  }();
  // The span points into static storage, so it stays valid after this function returns.
  return pixels;
}

struct Options {
  bool fail_setup = false;
  bool restart = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Unknown arguments are ignored, and repeating a flag changes nothing.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fail-setup") == 0) options.fail_setup = true;
    if (std::strcmp(argv[i], "--restart") == 0) options.restart = true;
  }
  // Printing the process id lets the driving process send the SIGUSR1 and SIGTERM signals handled
  // below.
  say("STARTED " + std::to_string(getpid()));

  // Static, so the bundle lives until the process ends, outlasting the app that is handed its
  // files.
  static const wv::test::TestBundle bundle(wv::test::test_page_files());
  wv::Context context;
  context.product_name = "Telvane";
  context.version = "1.1.0";
  context.identifier = "com.example.wvtest";
  context.windows.push_back(wv::WindowConfig{"main", "index.html", "Telvane", 1280, 820, 960, 640, false, true});
  context.grant = wv::Grant{{"main", "device-panel"},
                            {"event|listen", "event|unlisten", "window|center", "window|close", "window|set_size",
                             "echo|stream", "process|exit", "process|restart"}};
  context.files = bundle.files();
  context.icon = wv::WindowIcon{32, 32, test_icon()};

  // Shared, because main keeps its own copy to join the workers after run returns, while the
  // handler holds another.
  auto workers = std::make_shared<Workers>();
  auto panel_reported = std::make_shared<std::atomic<bool>>(false);

  wv::Builder builder;
  // options is captured by reference, which holds because it lives in main for the whole run.
  builder.setup([&options](wv::App& app) -> tv::Expected<void, std::string> {
    if (auto ok = app.register_component(std::make_unique<EchoComponent>()); !ok) return ok;
    if (auto ok = app.register_component(wv::make_process_component()); !ok) return ok;
    // With --fail-setup, a second process component is registered, and any error from that
    // registration is returned from setup.
    if (options.fail_setup) {
      if (auto ok = app.register_component(wv::make_process_component()); !ok) return ok;
    }
    // SIGUSR1 chooses Quit in the menu.
    g_unix_signal_add(
        SIGUSR1,
        +[](gpointer) -> gboolean {
          g_action_group_activate_action(G_ACTION_GROUP(g_application_get_default()), "quit", nullptr);
          // Removing the source means this handler acts on the first signal only.
          return G_SOURCE_REMOVE;
        },
        nullptr);
    g_unix_signal_add(
        SIGTERM,
        +[](gpointer data) -> gboolean {
          // The app pointer passed as data must stay valid while this source is installed.
          static_cast<wv::App*>(data)->exit(0);
          return G_SOURCE_REMOVE;
        },
        &app);
    return {};
  });
  builder.invoke_handler([workers, panel_reported, &options](wv::CommandCall&& call) {
    const auto& args = call.args;
    if (call.name == "ping") {
      call.respond(nlohmann::json{{"pong", args}, {"window", call.window_label}});
    } else if (call.name == "slow") {
      // Answers come from other threads, in another order than the calls.
      workers->start([respond = call.respond, n = args.value("n", 0), ms = args.value("ms", 0)]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        respond(nlohmann::json(n));
      });
    } else if (call.name == "emit_event") {
      workers->start(
          [host = call.app, respond = call.respond, payload = args.value("payload", nlohmann::json())]() mutable {
            host->emit("tick", payload);
            respond(nlohmann::json());
          });
    } else if (call.name == "open_window") {
      // Created from a worker thread, as a command body does.
      workers->start([host = call.app, respond = call.respond, label = args.value("label", std::string()),
                      url = args.value("url", std::string())]() mutable {
        auto made = host->create_window(wv::WindowConfig{label, url, "Device Control Panel", 460, 720, 380, 480});
        if (made) {
          respond(nlohmann::json{{"exists", host->has_window(label)}});
        } else {
          respond(tv::unexpected("create window: " + made.error()));
        }
      });
    } else if (call.name == "window_state") {
      const auto label = args.value("label", std::string());
      // reported is read atomically, because panel_report stores it from another call.
      call.respond(nlohmann::json{{"open", call.app->has_window(label)}, {"reported", panel_reported->load()}});
    } else if (call.name == "panel_report") {
      say("PANEL " + args.dump());
      if (args.value("other", false)) {
        call.app->close_window("other");
      } else if (args.value("ok", false)) {
        panel_reported->store(true);
      }
      call.respond(nlohmann::json());
    } else if (call.name == "should_restart") {
      // The variable is set in this process's environment, so a process started from it inherits
      // it and answers false. This allows only one restart per run.
      const bool again = options.restart && std::getenv("WV_TEST_RESTARTED") == nullptr;
      if (again) setenv("WV_TEST_RESTARTED", "1", 1);
      call.respond(nlohmann::json(again));
    } else if (call.name == "menu_labels") {
      nlohmann::json labels = nlohmann::json::array();
      // With no menubar, the answer is an empty array.
      if (GMenuModel* bar = gtk_application_get_menubar(GTK_APPLICATION(g_application_get_default()))) {
        menu_labels(bar, "", labels);
      }
      call.respond(labels);
    } else if (call.name == "menu_action") {
      g_action_group_activate_action(G_ACTION_GROUP(g_application_get_default()),
                                     args.value("name", std::string()).c_str(), nullptr);
      call.respond(nlohmann::json());
    } else if (call.name == "report") {
      say("REPORT " + args.dump());
      call.respond(nlohmann::json());
    } else {
      // Returning false passes unknown command names on as unhandled.
      return false;
    }
    return true;
  });

  auto app = builder.build(std::move(context));
  if (!app) {
    // Errors go to stderr, keeping stdout for the STARTED, REPORT, PANEL and ENDED lines.
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 101;
  }
  auto status = (*app)->run();
  // The app is released first, and then clearing the vector joins any workers still running.
  app->reset();
  {
    std::lock_guard lock(workers->m);
    workers->threads.clear();
  }
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    return 101;
  }
  // ENDED is printed only when run succeeded, and the process exits with the status run returned.
  say("ENDED " + std::to_string(*status));
  return *status;
}

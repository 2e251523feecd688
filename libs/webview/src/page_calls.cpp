// Command calls from pages, their answers, and script calls into pages (events, channels).
#include <tv/memory.hpp>

#include "wv/builtin.hpp"
#include "wv/downloads.hpp"
#include "wv/grant.hpp"

#include "app_impl.hpp"
#include "main_thread.hpp"

namespace wv::detail {

namespace {

// Holds the page's pending promise until the answer comes, on whatever thread.
struct PendingReply {
  // Takes its own reference, so the reply outlives the script-message handler that handed it over.
  explicit PendingReply(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
  // The last reference may go on a worker thread; WebKit objects are released on the main one.
  ~PendingReply() {
    if (on_main_thread()) {
      webkit_script_message_reply_unref(reply);
    } else {
      post_to_main([r = reply] { webkit_script_message_reply_unref(r); });
    }
  }
  // A copy would unref the same reply twice.
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  WebKitScriptMessageReply* reply;
};

// The page function gets the name and the JSON text as arguments: nothing from the
// payload ever becomes script source.
void call_page(WebKitWebView* view, const char* body, GVariant* arguments) {
  // Length -1 means the body is NUL-terminated; with no cancellable or callback, the result and
  // any script error are ignored.
  webkit_web_view_call_async_javascript_function(view, body, -1, arguments, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

// The typeof check makes pages without the bridge ignore the call instead of throwing.
constexpr const char* kEventBody =
    "if (typeof window.__TELVANE_EVENT__ === 'function') window.__TELVANE_EVENT__(name, JSON.parse(payload));";
constexpr const char* kChannelBody =
    "if (typeof window.__TELVANE_CHANNEL__ === 'function') window.__TELVANE_CHANNEL__(id, JSON.parse(message));";

// Sends messages into one window's page; a weak entry means messages sent after the window is gone
// are dropped and do not keep it alive.
class ViewChannel final : public Channel {
 public:
  ViewChannel(std::weak_ptr<WindowEntry> entry, std::uint64_t id) : entry_(std::move(entry)), id_(id) {}
  void send(const Value& message) override {
    // Serialization happens on the sender's thread; only the page call moves to the main thread.
    post_to_main([entry = entry_, id = id_, text = to_json_text(message)] {
      auto target = entry.lock();
      if (!target) return;
      GVariantBuilder args;
      g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
      // The dictionary keys become the names the body uses, id and message.
      g_variant_builder_add(&args, "{sv}", "id", g_variant_new_uint64(id));
      g_variant_builder_add(&args, "{sv}", "message", g_variant_new_string(text.c_str()));
      call_page(target->view, kChannelBody, g_variant_builder_end(&args));
    });
  }

 private:
  std::weak_ptr<WindowEntry> entry_;
  std::uint64_t id_;
};

// A key that is missing or is not a string both give nullopt, so callers treat a wrong type as
// absent.
std::optional<std::string> string_arg(const nlohmann::json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

void AppImpl::on_page_call(const std::shared_ptr<WindowEntry>& entry, JSCValue* message,
                           WebKitScriptMessageReply* reply) {
  // Every copy of the responder and of the posted work shares this one reply reference; it is
  // released when the last copy goes.
  auto pending = std::make_shared<PendingReply>(reply);
  std::weak_ptr<WindowEntry> weak_entry = entry;
  std::weak_ptr<HostImpl> weak_host = host_;
  // Answers come from any thread; they reach the page on the main thread, or are dropped
  // when the view has gone meanwhile.
  Responder respond([pending, weak_entry, weak_host](Answer answer) {
    post_to_main([pending, weak_entry, weak_host, answer = std::move(answer)]() mutable {
      auto host = weak_host.lock();
      // A gone window or a detached host drops the answer; the PendingReply still releases the
      // reply.
      if (weak_entry.expired() || !host || host->app() == nullptr) return;
      std::size_t size = 0;
      {
        const Answer delivered = std::move(answer);  // freed before memory is given back
        if (delivered) {
          const auto text = to_json_text(*delivered);
          // Only successful answers count towards the size passed to after_answer; errors leave it
          // 0.
          size = text.size();
          // The text is parsed back into a value in the app's JavaScript context.
          auto value = adopt(jsc_value_new_from_json(host->app()->js(), text.c_str()));
          webkit_script_message_reply_return_value(pending->reply, value.get());
        } else {
          webkit_script_message_reply_return_error_message(pending->reply, delivered.error().c_str());
        }
      }
      tv::memory::after_answer(size);
    });
  });

  // Only the program's own pages may call the native side.
  if (!is_own_page(webkit_web_view_get_uri(entry->view))) {
    // The check uses the view's current URI, so a view that navigated away loses access.
    respond(tv::unexpected(std::string("Command calls are accepted only from the program's pages")));
    return;
  }

  const auto text = adopt(jsc_value_to_json(message, 0));
  // With exceptions off, bad JSON gives a discarded value, which is not an object and is rejected
  // below; a null text parses "" the same way.
  auto call = nlohmann::json::parse(text ? text.get() : "", nullptr, false);
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
    respond(tv::unexpected(std::string("Malformed command call")));
    return;
  }
  std::string name = call["cmd"].get<std::string>();
  // Missing or null args both become {}, e.g. {"cmd":"x","args":null}; arrays, strings and numbers
  // are rejected.
  nlohmann::json args = call.contains("args") ? std::move(call["args"]) : nlohmann::json::object();
  if (args.is_null()) args = nlohmann::json::object();
  if (!args.is_object()) {
    respond(tv::unexpected("invalid args for command " + name + ": expected an object"));
    return;
  }

  if (is_builtin(name)) {
    builtin_call(entry, name, std::move(args), std::move(respond));
    return;
  }
  // respond moves into the CommandCall, so a copy stays here to answer "not found". Both copies
  // share one Responder state, so the page still gets only one answer.
  auto fallback = respond;
  CommandCall command{name, std::move(args), entry->label, host_, std::move(respond)};
  if (!handler_ || !handler_(std::move(command))) fallback(tv::unexpected("Command " + name + " not found"));
}

void AppImpl::builtin_call(const std::shared_ptr<WindowEntry>& entry, const std::string& name, nlohmann::json args,
                           Responder respond) {
  const auto parsed = parse_builtin(name);
  if (!parsed) {
    respond(tv::unexpected("Command " + name + " not found"));
    return;
  }
  const auto permission = parsed->permission();

  // Saving a file stands in for the web view's own download mechanism, which the grant
  // does not cover; it is reachable, like every call, only from the program's pages.
  if (permission == "fs|save_download") {
    const auto file_name = string_arg(args, "name");
    const auto content = string_arg(args, "text");
    if (!file_name || !content) {
      respond(tv::unexpected(std::string("invalid args for command save_download: expected name and text")));
      return;
    }
    const auto dir = downloads_dir();
    if (!dir) {
      respond(tv::unexpected(std::string("No downloads folder")));
      return;
    }
    auto saved = save_download(*dir, *file_name, *content);
    if (!saved) {
      respond(tv::unexpected(saved.error()));
      return;
    }
    // The reported path always starts with "~/Downloads/" plus the saved file's name, whatever
    // folder downloads_dir returned.
    respond(nlohmann::json{{"path", "~/Downloads/" + saved->filename().string()}});
    return;
  }

  if (!grant_allows(context_.grant, permission, entry->label, true)) {
    respond(tv::unexpected("Command " + name + " not allowed in window " + entry->label));
    return;
  }

  if (parsed->component == "event") {
    // Listening is kept per window entry; send_event reads it to choose which pages get an event.
    if (parsed->command == "listen" || parsed->command == "unlisten") {
      const auto event = string_arg(args, "event");
      if (!event || event->empty()) {
        respond(tv::unexpected("invalid args for command " + parsed->command + ": expected event"));
        return;
      }
      if (parsed->command == "listen") {
        entry->listening.insert(*event);
      } else {
        entry->listening.erase(*event);
      }
      // Success answers with JSON null.
      respond(nlohmann::json());
      return;
    }
    if (parsed->command == "emit") {
      const auto event = string_arg(args, "event");
      if (!event || event->empty()) {
        respond(tv::unexpected(std::string("invalid args for command emit: expected event")));
        return;
      }
      // Emitting goes through the host and the main thread to every listening window, the sender's
      // own included; a missing payload is sent as null.
      host_->emit(*event, args.contains("payload") ? args["payload"] : nlohmann::json());
      respond(nlohmann::json());
      return;
    }
  } else if (parsed->component == "window") {
    window_builtin(entry, parsed->command, args, respond);
    return;
  } else {
    // The first component whose name matches takes the call and, with it, the responder.
    for (const auto& component : components_) {
      if (component->name() != parsed->component) continue;
      std::weak_ptr<WindowEntry> weak_entry = entry;
      component->handle(BuiltinCall{parsed->command, std::move(args), entry->label, this,
                                    [weak_entry](std::uint64_t id) -> std::unique_ptr<Channel> {
                                      return std::make_unique<ViewChannel>(weak_entry, id);
                                    },
                                    std::move(respond)});
      return;
    }
  }
  // Reached for event commands other than listen, unlisten and emit, and for components that no
  // one handles.
  respond(tv::unexpected("Command " + name + " not found"));
}

void AppImpl::send_event(const std::string& event, const std::string& payload_json) {
  // Names that are not valid UTF-8 are dropped, because g_variant_new_string accepts only UTF-8.
  if (g_utf8_validate(event.data(), static_cast<gssize>(event.size()), nullptr) == FALSE) return;
  // Only windows that listened for this exact name are called.
  for (const auto& [label, entry] : windows_) {
    if (!entry->listening.contains(event)) continue;
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
    call_page(entry->view, kEventBody, g_variant_builder_end(&args));
  }
}

}  // namespace wv::detail

/*
 * Builder gathers the setup hook, the command handler and managed states by type into its Impl,
 * and build() moves them all into a detail::AppImpl, then runs its init(). A builder builds once;
 * after that it has no Impl.
 */
#include <map>

#include "app_impl.hpp"

namespace wv {

struct Builder::Impl {
  SetupHook hook;
  CommandHandler handler;
  std::map<std::type_index, std::shared_ptr<void>> states;
};

Builder::Builder() : impl_(std::make_unique<Impl>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::setup(SetupHook hook) {
  impl_->hook = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  impl_->handler = std::move(handler);
  return *this;
}

Builder& Builder::manage_any(std::type_index type, std::shared_ptr<void> state) {
  // A second manage() for the same type replaces the state registered before.
  impl_->states[type] = std::move(state);
  return *this;
}

tv::Expected<std::unique_ptr<App>, std::string> Builder::build(Context context) {
  if (!impl_) return tv::unexpected(std::string("The builder was already used"));
  auto app = std::make_unique<detail::AppImpl>(std::move(context), std::move(impl_->hook), std::move(impl_->handler),
                                               std::move(impl_->states));
  // The Impl is dropped before init() runs, so even a failed init uses the builder up, and a later
  // build() returns the error above.
  impl_.reset();
  if (auto ok = app->init(); !ok) return tv::unexpected(ok.error());
  return std::unique_ptr<App>(std::move(app));
}

}  // namespace wv

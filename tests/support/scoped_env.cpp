/*
 * Sets or removes one environment variable of the running process, and ScopedEnv keeps the earlier
 * state: its constructor reads the old value through the platform layer before changing it, and
 * its destructor hands that old value back to set_env. An absent old value therefore removes the
 * variable again.
 */
#include "support/scoped_env.h"

#include <cstdlib>
#include <utility>

#include "platform/system.h"

#ifdef _WIN32
#include <filesystem>

#include "platform/path.h"
#endif

namespace quorvelin::testing {

void set_env(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // The C library's wide environment, which the platform layer reads; an empty value removes.
  const std::wstring wide_name = platform::path_from_utf8(name).native();
  const std::wstring wide_value = value ? platform::path_from_utf8(*value).native() : L"";
  _wputenv_s(wide_name.c_str(), wide_value.c_str());
#else
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(platform::environment_variable(name_)) {
  set_env(name_, value);
}

ScopedEnv::~ScopedEnv() {
  set_env(name_, old_);
}

}  // namespace quorvelin::testing

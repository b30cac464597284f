#pragma once

#include <optional>
#include <string>

namespace quorvelin::testing {

// Sets (or, given nothing, removes) an environment variable of this process for the life of the
// object and restores the old state afterwards. Names and values are UTF-8.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Sets or removes an environment variable of this process.
void set_env(const std::string& name, const std::optional<std::string>& value);

}  // namespace quorvelin::testing

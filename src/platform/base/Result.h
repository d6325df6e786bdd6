#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vexelon {

// An error a user can cause: the message names the problem in plain words.
struct Error {
  std::string message;
};

// A value or an error; used at every boundary that touches the outside.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : _v(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : _v(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(_v); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(_v); }
  const T& value() const& { return std::get<T>(_v); }
  T&& value() && { return std::get<T>(std::move(_v)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  const Error& error() const { return std::get<Error>(_v); }

 private:
  std::variant<T, Error> _v;
};

struct Ok {};
using Status = Result<Ok>;

inline Error makeError(std::string message) {
  return Error{std::move(message)};
}

}  // namespace vexelon

// JSON text for the page's script, written as it goes: objects, lists,
// strings, numbers and truth values. Commas come by themselves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

class TJson {
 public:
  TJson& Begin() { return Open('{'); }
  TJson& End() { return Close('}'); }
  TJson& BeginList() { return Open('['); }
  TJson& EndList() { return Close(']'); }

  TJson& Key(const std::string& key) {
    Comma();
    Quote(key);
    text_ += ':';
    afterKey_ = true;
    return *this;
  }
  template <class T>
  TJson& Field(const std::string& key, const T& value) {
    return Key(key).Item(value);
  }

  TJson& Item(const std::string& value) {
    Comma();
    Quote(value);
    return *this;
  }
  TJson& Item(const char* value) { return Item(std::string(value)); }
  TJson& Item(bool value) {
    Comma();
    text_ += value ? "true" : "false";
    return *this;
  }
  template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
  TJson& Item(T value) {
    Comma();
    if constexpr (std::is_floating_point_v<T>) {
      char number[32];
      std::snprintf(number, sizeof number, "%.6g", static_cast<double>(value));  // times, to six figures
      text_ += number;
    } else {
      text_ += std::to_string(value);
    }
    return *this;
  }

  const std::string& Text() const { return text_; }

 private:
  TJson& Open(char c) {
    Comma();
    text_ += c;
    first_ = true;
    return *this;
  }
  TJson& Close(char c) {
    text_ += c;
    first_ = false;
    return *this;
  }
  // Before a key or a value in a list or an object, unless it is the first
  // there or the value after a key.
  void Comma() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (!first_ && !text_.empty()) text_ += ',';
    first_ = false;
  }
  // Control characters as \u escapes; every other byte as it is (UTF-8).
  void Quote(const std::string& value) {
    text_ += '"';
    for (const char c : value) {
      const auto code = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        text_ += '\\', text_ += c;
      } else if (code < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
        text_ += escaped;
      } else {
        text_ += c;
      }
    }
    text_ += '"';
  }

  std::string text_;
  bool first_ = true, afterKey_ = false;
};

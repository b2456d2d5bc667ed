#pragma once
// A strict reader of JSON documents that says where a problem is: text that is not
// JSON by "ORIGIN:LINE:COLUMN", everything after by the JSON Pointer of the value
// ("ORIGIN: at /a/0/b: ..."). A key given twice in one object is an error (a plain
// parse would keep the last one silently). Reading is linear in the text's length.

#include <climits>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace netconnect::host {

// A document that cannot be used; what() is the full message for the user.
struct JsonInputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class JsonNode;

// Takes the elements of chosen arrays one by one as the parser completes them, so that
// a long array is never held whole: each element is dropped once read, and the array
// stays empty in the document.
class JsonElementReader {
 public:
  // Reads one element; throws JsonInputError for an element it refuses.
  using ElementFn = std::function<void(const JsonNode& element)>;
  virtual ~JsonElementReader() = default;
  // What reads the elements of the array at `path`; empty to keep the array whole.
  virtual ElementFn ElementsOf(const nlohmann::json::json_pointer& path) = 0;
};

// Parses `text`; `origin` names it in messages (usually the file path). Throws
// JsonInputError. A NUL byte, or \u0000 in a string, is an error at its place: the
// texts read are handed on NUL-terminated, where a NUL would cut them short.
nlohmann::json ReadJsonDocument(std::string_view text, const std::string& origin,
                                JsonElementReader* elements = nullptr);

// A value inside a document together with its JSON Pointer, so every error says where.
class JsonNode {
 public:
  JsonNode(const nlohmann::json& value, nlohmann::json::json_pointer path, const std::string& origin)
      : m_value(value), m_base(std::move(path)), m_origin(origin) {}

  [[noreturn]] void Fail(const std::string& expected) const;
  [[noreturn]] void FailWith(const std::string& message) const;

  const nlohmann::json& Value() const { return m_value; }
  // Made when asked for: a child knows only its parent and its key or index, since most
  // values are read and never named.
  nlohmann::json::json_pointer Path() const;
  bool IsNull() const { return m_value.is_null(); }

  // Checks this is an object holding only the keys named.
  void ExpectObject(const std::string& what, const std::vector<std::string>& allowed) const;
  void ExpectArray(const std::string& what) const;

  bool Has(const std::string& key) const { return m_value.contains(key); }
  JsonNode Child(const std::string& key) const;
  JsonNode Element(std::size_t index) const;
  std::size_t Size() const { return m_value.size(); }

  bool Bool() const;
  int Int(long long low = INT_MIN, long long high = INT_MAX) const;
  std::string Text() const;

  // Optional members: the default stays when the key is absent.
  void Read(const std::string& key, bool& out) const;
  void Read(const std::string& key, int& out) const;
  void Read(const std::string& key, std::string& out) const;
  // A text that may be null: null sets `isNull`.
  void ReadNullable(const std::string& key, std::string& out, bool& isNull) const;

 private:
  // A child lives no longer than its parent: it is read while the parent is in hand.
  JsonNode(const nlohmann::json& value, const JsonNode& parent, std::string key, std::size_t index)
      : m_value(value), m_origin(parent.m_origin), m_parent(&parent), m_key(std::move(key)), m_index(index) {}

  const nlohmann::json& m_value;
  nlohmann::json::json_pointer m_base;  // a node made from a pointer: its whole path
  const std::string& m_origin;
  const JsonNode* m_parent = nullptr;  // a child: its parent's path, then m_key or m_index
  std::string m_key;
  std::size_t m_index = 0;
};

}  // namespace netconnect::host

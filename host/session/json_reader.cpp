#include "host/session/json_reader.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <iterator>
#include <unordered_set>

namespace netconnect::host {

namespace {

using nlohmann::json;

std::string Quoted(const std::string& text) { return json(text).dump(); }

std::string Describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "the number " + value.dump();
    case json::value_t::string: {
      std::string text = value.dump();
      if (text.size() > 40) text = text.substr(0, 37) + "...";
      return "the string " + text;
    }
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

std::string JoinQuoted(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += i + 1 == names.size() ? " or " : ", ";
    out += Quoted(names[i]);
  }
  return out;
}

// nlohmann's message without its "[json.exception...] " id.
std::string WithoutId(const std::string& what) {
  const auto close = what.find("] ");
  return close == std::string::npos ? what : what.substr(close + 2);
}

// nlohmann's message without its id and position prefix: "syntax error while parsing ...".
std::string SyntaxMessage(const std::string& what) {
  const auto at = what.find("parse error");
  if (at == std::string::npos) return what;
  const auto colon = what.find(": ", at);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

// The error for the value at JSON Pointer `path` (empty: the document itself).
JsonInputError ValueError(const std::string& origin, const json::json_pointer& path, const std::string& message) {
  return JsonInputError(origin + ": at " + (path.empty() ? std::string("the top level") : path.to_string()) + ": " +
                        message);
}

// "LINE:COLUMN" of a byte offset (nlohmann counts the byte it stopped at from 1).
std::string LineColumn(std::string_view text, std::size_t byte) {
  const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

// The text as the parser sees it: a NUL byte reads as another control character, which
// JSON allows nowhere, where the parser would take it for the end of the input.
class NulVisible {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  explicit NulVisible(const char* at) : m_at(at) {}
  char operator*() const { return *m_at == '\0' ? '\x01' : *m_at; }
  NulVisible& operator++() {
    ++m_at;
    return *this;
  }
  NulVisible operator++(int) {
    NulVisible before = *this;
    ++m_at;
    return before;
  }
  bool operator==(const NulVisible& other) const { return m_at == other.m_at; }

 private:
  const char* m_at;
};

// The offset of the first \u0000 escape inside a string of `text`; npos when none.
std::size_t FirstEscapedNul(std::string_view text) {
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!inString) {
      inString = c == '"';
    } else if (c == '"') {
      inString = false;
    } else if (c == '\\' && i + 1 < text.size()) {
      if (text.substr(i + 1, 5) == "u0000") return i;
      ++i;  // the escaped character, a quote or backslash included
    }
  }
  return std::string_view::npos;
}

// Builds the document from the parser's events, knowing at every moment where it is.
// Each object keeps a set of its keys while it is open, so a key given twice costs one
// lookup; nlohmann's own callback parser rescans the parent at the end of every object,
// which makes long arrays of objects quadratic.
class Builder : public nlohmann::json_sax<json> {
 public:
  Builder(std::string_view text, const std::string& origin, JsonElementReader* elements)
      : m_text(text), m_origin(origin), m_elements(elements) {}

  json Take() { return std::move(m_root); }

  bool null() override { return Add(json(nullptr)); }
  bool boolean(bool value) override { return Add(json(value)); }
  bool number_integer(number_integer_t value) override { return Add(json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Add(json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return Add(json(value)); }
  bool string(string_t& value) override {
    RefuseNul(value);
    return Add(json(std::move(value)));
  }
  bool binary(binary_t& value) override { return Add(json::binary(std::move(value))); }

  bool start_object(std::size_t) override { return Open(json::object()); }
  bool key(string_t& key) override {
    RefuseNul(key);
    Frame& frame = m_frames.back();
    if (!frame.keys.insert(key).second) {
      frame.key = key;
      throw ValueError(m_origin, Path(), "key " + Quoted(key) + " is given twice");
    }
    frame.key = std::move(key);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(json::array()); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    // A number too large to hold is reported without a position of its own: say which value.
    if (dynamic_cast<const json::out_of_range*>(&e) != nullptr) {
      throw ValueError(m_origin, Path(), WithoutId(e.what()));
    }
    if (position > 0 && position <= m_text.size() && m_text[position - 1] == '\0') {
      throw JsonInputError(m_origin + ":" + LineColumn(m_text, position) + ": a NUL byte is not allowed in the text");
    }
    throw JsonInputError(m_origin + ":" + LineColumn(m_text, position) + ": " + SyntaxMessage(e.what()));
  }

 private:
  struct Frame {
    json* container;
    std::string key;                    // an object's member being read
    std::unordered_set<string_t> keys;  // an object's keys so far
    JsonElementReader::ElementFn read;  // set: an array whose elements go there, one by one
    json element;                       // such an array's element being read
    std::size_t count = 0;              // and how many came before it
  };

  // A decoded \u0000 would cut the text short wherever it is handed on.
  void RefuseNul(const string_t& text) const {
    if (text.find('\0') == string_t::npos) return;
    throw JsonInputError(m_origin + ":" + LineColumn(m_text, FirstEscapedNul(m_text) + 1) +
                         ": \\u0000 is not allowed in a string");
  }

  // Hands the element just completed in a streamed array on, and drops it.
  void HandOnLastElement() {
    if (m_frames.empty() || !m_frames.back().read) return;
    Frame& frame = m_frames.back();
    frame.read(JsonNode(frame.element, Path(), m_origin));
    frame.element = nullptr;
    ++frame.count;
  }

  // Puts `value` where the parser is and returns where it went.
  json* Place(json value) {
    if (m_frames.empty()) {
      m_root = std::move(value);
      return &m_root;
    }
    Frame& frame = m_frames.back();
    if (frame.read) {
      frame.element = std::move(value);
      return &frame.element;
    }
    json& container = *frame.container;
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    json& slot = container[frame.key];
    slot = std::move(value);
    return &slot;
  }
  bool Add(json value) {
    Place(std::move(value));
    HandOnLastElement();
    return true;
  }
  bool Open(json empty) {
    JsonElementReader::ElementFn read;
    if (empty.is_array() && m_elements != nullptr) read = m_elements->ElementsOf(Path());
    json* container = Place(std::move(empty));
    m_frames.push_back({container, {}, {}, std::move(read), {}, 0});
    return true;
  }
  bool Close() {
    m_frames.pop_back();
    HandOnLastElement();
    return true;
  }

  // The JSON Pointer of the value being read now.
  json::json_pointer Path() const {
    json::json_pointer path;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
      const json& container = *m_frames[i].container;
      if (m_frames[i].read) {
        path /= m_frames[i].count;
      } else if (container.is_array()) {
        // An open child is already in its array; the value being read is not yet.
        const std::size_t size = container.size();
        path /= i + 1 < m_frames.size() && size > 0 ? size - 1 : size;
      } else {
        path /= m_frames[i].key;
      }
    }
    return path;
  }

  std::string_view m_text;
  const std::string& m_origin;
  JsonElementReader* m_elements;
  json m_root;
  std::deque<Frame> m_frames;  // a deque: an open element's place must not move as frames are added
};

}  // namespace

json ReadJsonDocument(std::string_view text, const std::string& origin, JsonElementReader* elements) {
  Builder builder(text, origin, elements);
  try {
    json::sax_parse(NulVisible(text.data()), NulVisible(text.data() + text.size()), &builder);
  } catch (const JsonInputError&) {
    throw;
  } catch (const json::exception& e) {
    throw JsonInputError(origin + ": " + WithoutId(e.what()));
  }
  return builder.Take();
}

void JsonNode::Fail(const std::string& expected) const {
  FailWith("expected " + expected + ", found " + Describe(m_value));
}

void JsonNode::FailWith(const std::string& message) const { throw ValueError(m_origin, Path(), message); }

void JsonNode::ExpectObject(const std::string& what, const std::vector<std::string>& allowed) const {
  if (!m_value.is_object()) Fail(what);
  for (const auto& [key, value] : m_value.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      Child(key).FailWith("unknown key " + Quoted(key) + " (expected " + JoinQuoted(allowed) + ")");
    }
  }
}

void JsonNode::ExpectArray(const std::string& what) const {
  if (!m_value.is_array()) Fail(what);
}

JsonNode JsonNode::Child(const std::string& key) const { return JsonNode(m_value.at(key), *this, key, 0); }

JsonNode JsonNode::Element(std::size_t index) const { return JsonNode(m_value.at(index), *this, {}, index); }

json::json_pointer JsonNode::Path() const {
  if (m_parent == nullptr) return m_base;
  json::json_pointer path = m_parent->Path();
  return m_parent->m_value.is_array() ? path / m_index : path / m_key;
}

bool JsonNode::Bool() const {
  if (!m_value.is_boolean()) Fail("true or false");
  return m_value.get<bool>();
}

int JsonNode::Int(long long low, long long high) const {
  // The message is only made for a refusal: every number of a document passes here.
  const auto refuse = [&] { Fail("a whole number from " + std::to_string(low) + " to " + std::to_string(high)); };
  if (m_value.is_number_unsigned()) {
    const auto v = m_value.get<unsigned long long>();
    if (v > static_cast<unsigned long long>(high)) refuse();
    return static_cast<int>(v);
  }
  if (!m_value.is_number_integer()) refuse();
  const auto v = m_value.get<long long>();
  if (v < low || v > high) refuse();
  return static_cast<int>(v);
}

std::string JsonNode::Text() const {
  if (!m_value.is_string()) Fail("a string");
  return m_value.get<std::string>();
}

void JsonNode::Read(const std::string& key, bool& out) const {
  if (Has(key)) out = Child(key).Bool();
}

void JsonNode::Read(const std::string& key, int& out) const {
  if (Has(key)) out = Child(key).Int();
}

void JsonNode::Read(const std::string& key, std::string& out) const {
  if (Has(key)) out = Child(key).Text();
}

void JsonNode::ReadNullable(const std::string& key, std::string& out, bool& isNull) const {
  if (!Has(key)) return;
  const JsonNode child = Child(key);
  if (child.IsNull()) {
    isNull = true;
    out.clear();
  } else {
    if (!child.Value().is_string()) child.Fail("a string or null");
    out = child.Text();
    isNull = false;
  }
}

}  // namespace netconnect::host

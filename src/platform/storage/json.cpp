/*
 * Wraps nlohmann::json behind type-erased shared pointers, so that users of the header do not
 * depend on that library. Parse() scans the raw text for depth, then builds one constant tree;
 * look-ups return nodes that point inside it and share its ownership. The accessors recover the
 * value through Value() and test its kind before reading, because the library throws on a
 * mismatched conversion.
 */
#include "platform/storage/json.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using Json = nlohmann::json;

// The cast holds because a node only ever stores the address of a const Json. An absent node gives
// null, which callers must test.
const Json* Value(const std::shared_ptr<const void>& node) { return static_cast<const Json*>(node.get()); }

// Line and column (both from 1) of the byte at `offset`.
void LineColumn(std::string_view text, std::size_t offset, std::size_t* line, std::size_t* column) {
    *line = 1;
    *column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++*line;
            *column = 1;
        } else {
            ++*column;
        }
    }
}

// Finds the first byte at which arrays and objects nest deeper than
// `maxDepth`, skipping strings; npos when there is none. The parser itself
// has no limit, and a tree that deep would overflow the stack when dumped.
std::size_t FindTooDeep(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped byte, so that \" does not end the string and expose its brackets
            // to the count.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 512, the 513th bracket open at once is the one reported.
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            // Stray closers can take the depth below zero. The parser stops at the first of them,
            // so nesting behind it is never built.
            --depth;
        }
    }
    return std::string_view::npos;
}

// nlohmann's message without its "[json.exception.parse_error.101] parse
// error at line 1, column 2: " preamble: we give the position ourselves.
std::string Reason(const std::string& message) {
    // Cuts at the first ": " only, so a later one inside the reason survives; a message without
    // one is returned whole.
    std::size_t colon = message.find(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

std::string Where(std::string_view text, std::size_t offset, const std::string& reason) {
    std::size_t line, column;
    LineColumn(text, offset, &line, &column);
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

}  // namespace

std::optional<std::string> JsonNestingError(std::string_view text) {
    std::size_t deep = FindTooDeep(text, JsonNode::kMaxDepth);
    if (deep == std::string_view::npos) return std::nullopt;
    return Where(text, deep, "nesting deeper than " + std::to_string(JsonNode::kMaxDepth));
}

std::optional<JsonNode> JsonNode::Parse(std::string_view text, std::string* error) {
    auto fail = [&](std::size_t offset, const std::string& reason) -> std::optional<JsonNode> {
        if (error) *error = Where(text, offset, reason);
        return std::nullopt;
    };
    // Must come before the parser, so that no tree deeper than the limit is ever built.
    if (auto deep = JsonNestingError(text)) {
        if (error) *error = *deep;
        return std::nullopt;
    }
    try {
        auto tree = std::make_shared<const Json>(Json::parse(text.begin(), text.end()));
        // Taken before `tree` is moved from. The aliasing pointer below keeps the control block
        // that destroys the value as a Json, although the node only holds a void pointer.
        const Json* root = tree.get();
        return JsonNode(std::shared_ptr<const void>(std::move(tree), root));
    } catch (const Json::parse_error& e) {
        // `byte` counts from 1 and points at the last byte read.
        return fail(e.byte > 0 ? e.byte - 1 : 0, Reason(e.what()));
    } catch (const std::exception& e) {
        return fail(0, e.what());
    }
}

JsonNode JsonNode::operator[](std::string_view key) const {
    const Json* value = Value(node_);
    if (!value || !value->is_object()) return {};
    // The library's own operator[] is undefined for a missing key of a const object, hence find().
    auto member = value->find(key);
    if (member == value->end()) return {};
    // Shares the parent's control block, so the member stays valid after the parent node is gone.
    return JsonNode(std::shared_ptr<const void>(node_, &*member));
}

JsonNode JsonNode::At(std::size_t index) const {
    const Json* value = Value(node_);
    // The library's const operator[] does not check the index, so it must be checked here.
    if (!value || !value->is_array() || index >= value->size()) return {};
    return JsonNode(std::shared_ptr<const void>(node_, &(*value)[index]));
}

bool JsonNode::Has(std::string_view key) const {
    const Json* value = Value(node_);
    return value && value->is_object() && value->contains(key);
}

std::size_t JsonNode::Size() const {
    const Json* value = Value(node_);
    // The kind test is needed because the library's size() gives 1 for a string, number or
    // boolean.
    return value && (value->is_object() || value->is_array()) ? value->size() : 0;
}

std::vector<std::string> JsonNode::Keys() const {
    std::vector<std::string> keys;
    const Json* value = Value(node_);
    if (!value || !value->is_object()) return keys;
    keys.reserve(value->size());
    for (auto member = value->begin(); member != value->end(); ++member) keys.push_back(member.key());
    return keys;
}

bool JsonNode::IsNull() const { return !node_ || Value(node_)->is_null(); }
bool JsonNode::IsObject() const { return node_ && Value(node_)->is_object(); }
bool JsonNode::IsArray() const { return node_ && Value(node_)->is_array(); }
bool JsonNode::IsString() const { return node_ && Value(node_)->is_string(); }
bool JsonNode::IsNumber() const { return node_ && Value(node_)->is_number(); }
// Covers the library's unsigned kind too. An integer literal too large for 64 bits is parsed as
// floating point, so it gives false.
bool JsonNode::IsInteger() const { return node_ && Value(node_)->is_number_integer(); }
bool JsonNode::IsBool() const { return node_ && Value(node_)->is_boolean(); }

std::string JsonNode::ToText() const {
    const Json* value = Value(node_);
    if (!value) return "";
    if (value->is_string()) return value->get_ref<const std::string&>();
    return ToJson();
}

std::string JsonNode::ToJson() const {
    const Json* value = Value(node_);
    if (!value) return "null";
    // Parse() lets no invalid UTF-8 in, but a dump that meets some would
    // throw: replacing it with U+FFFD keeps this call exception-free.
    return value->dump(-1, ' ', false, Json::error_handler_t::replace);
}

double JsonNode::AsDouble(double fallback) const {
    const Json* value = Value(node_);
    return value && value->is_number() ? value->get<double>() : fallback;
}

float JsonNode::AsFloat(float fallback) const {
    const Json* value = Value(node_);
    if (!value || !value->is_number()) return fallback;
    double number = value->get<double>();
    // Checked before narrowing, since converting an out-of-range double to float is undefined:
    // 1e39 gives the fallback.
    if (std::fabs(number) > double(FLT_MAX)) return fallback;
    return float(number);
}

std::optional<long long> JsonNode::AsWhole() const {
    const Json* value = Value(node_);
    if (!value || !value->is_number()) return std::nullopt;
    // Must precede the signed test, which is also true for unsigned values: 9223372036854775808
    // would otherwise wrap to a negative number.
    if (value->is_number_unsigned()) {
        auto number = value->get<std::uint64_t>();
        if (number > std::uint64_t(LLONG_MAX)) return std::nullopt;
        return static_cast<long long>(number);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    // Only a whole number within range converts (outside, the cast is
    // undefined): 2.0 reads as 2, 1e300 is refused.
    double number = value->get<double>();
    // Exact as a double, unlike LLONG_MAX, so the upper bound is exclusive while -2^63 itself is
    // accepted.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!(number >= -kLimit && number < kLimit) || number != std::trunc(number)) return std::nullopt;
    return static_cast<long long>(number);
}

int JsonNode::AsInt(int fallback) const {
    std::optional<long long> number = AsWhole();
    // 1e3 gives 1000; 3000000000 passes AsWhole() but exceeds INT_MAX, so it gives the fallback.
    return number && *number >= INT_MIN && *number <= INT_MAX ? int(*number) : fallback;
}

bool JsonNode::AsBool(bool fallback) const {
    const Json* value = Value(node_);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

bool JsonNode::operator==(const JsonNode& other) const {
    const Json* a = Value(node_);
    const Json* b = Value(other.node_);
    // An absent node differs from a JSON null here, although IsNull() is true for both.
    if (!a || !b) return a == b;
    // Numbers compare by value across kinds, so 2 equals 2.0.
    return *a == *b;
}

}  // namespace engine

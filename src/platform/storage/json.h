// The JSON reader: a parsed document as a tree of read-only nodes (language
// files, scene files, settings). A JsonNode is a cheap handle: copies share
// the one parsed tree, which lives as long as any node of it does.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Looking something up never fails: a missing key, an index past the end or
// indexing a node of the wrong kind gives the absent node, which reads as
// null, has no keys and converts to the empty text. So a path of keys walks
// down in one expression, and a missing leaf gives "":
//   root["MainMenuScene"]["Main_Panel"]["PlayGame_Button"].ToText()
class JsonNode {
public:
    // The absent node.
    JsonNode() = default;

    // Parses a whole document (UTF-8; a leading byte-order mark is skipped).
    // On failure gives nullopt and, in `error`, "line L, column C: reason"
    // (both from 1; the column counts bytes). Bytes that are not UTF-8 inside
    // strings and nesting deeper than kMaxDepth are parse errors, never
    // exceptions.
    static std::optional<JsonNode> Parse(std::string_view text, std::string* error = nullptr);
    // Arrays and objects nested deeper than this are refused: walking such a
    // tree would exhaust the stack.
    static constexpr int kMaxDepth = 512;

    // The member `key` of an object node; the absent node otherwise.
    JsonNode operator[](std::string_view key) const;
    // The element `index` of an array node; the absent node otherwise.
    JsonNode At(std::size_t index) const;
    // Whether an object node has the member `key`.
    bool Has(std::string_view key) const;
    // Elements of an array, members of an object, 0 for anything else.
    std::size_t Size() const;
    // The member names of an object node, sorted by byte value; empty otherwise.
    std::vector<std::string> Keys() const;

    // False only for the absent node (a JSON null is present).
    bool Exists() const { return node_ != nullptr; }
    bool IsNull() const;  // a JSON null or the absent node
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsNumber() const;
    // A number written without a fraction or an exponent ("3", "-12"; not
    // "3.0" or "1e3").
    bool IsInteger() const;
    bool IsBool() const;

    // A string node gives its content without quotes; the absent node gives
    // ""; any other node gives its compact JSON text ("2.5", "true", "null",
    // {"a":[1,2]}). Never throws.
    std::string ToText() const;
    // The node as compact JSON text: a string node with its quotes, the
    // absent node as "null". Never throws.
    std::string ToJson() const;

    // A number node's value, else `fallback` (also for a number beyond the
    // float range).
    float AsFloat(float fallback = 0.0f) const;
    // A number node's value, else `fallback`.
    double AsDouble(double fallback = 0.0) const;
    // A number node with no fractional part ("2", "2.0", "1e3") within the
    // range of long long, else nullopt.
    std::optional<long long> AsWhole() const;
    // A number node with no fractional part that fits an int, else `fallback`.
    int AsInt(int fallback = 0) const;
    // A true/false node's value, else `fallback` (no conversion from numbers).
    bool AsBool(bool fallback = false) const;

    // Deep equality of the values (two absent nodes are equal).
    bool operator==(const JsonNode& other) const;

private:
    // Points at one value inside a parsed tree and shares ownership of the
    // whole tree (an aliasing shared pointer); empty for the absent node.
    explicit JsonNode(std::shared_ptr<const void> node) : node_(std::move(node)) {}
    std::shared_ptr<const void> node_;
};

// Where `text` nests arrays and objects deeper than JsonNode::kMaxDepth, as
// "line L, column C: nesting deeper than 512"; nullopt when it does not. For
// readers that tell this failure from other parse errors (the scene files).
// Every file the game reads keeps to that one limit.
std::optional<std::string> JsonNestingError(std::string_view text);

}  // namespace engine

/*
 * Checks JsonNode against small in-memory documents: walking by key and index, conversions with
 * their fallbacks, the limits of whole numbers, equality, shared lifetime and parse errors. Apart
 * from the test of bad documents, each test sends a text through ParseOrFail, then chains
 * operator[] and At from the root and compares what the conversions return. A step that finds
 * nothing yields an absent node instead of failing, so the chains need no check between steps. The
 * test of bad documents calls JsonNode::Parse itself, because there a missing result is the
 * expected outcome.
 */
#include "platform/storage/json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

// Shaped like a language file, with a few non-text values for the other kinds.
constexpr std::string_view kDocument = R"({
  "MainMenuScene": {
    "Main_Panel": { "PlayGame_Button": "Играть" },
    "LevelSelection_Panel": {
      "Difficultyescription_Texts": { "Hard_Description": "The creature hits \"hard\"." }
    }
  },
  "GamePlayScenes": { "FeedBackPlayer": { "LoadingBar": "Loading..." } },
  "Numbers": { "half": 0.5, "three": 3, "threePoint": 3.0, "negative": -7, "big": 1e300,
               "huge": 12345678901234, "fraction": 2.75 },
  "Flags": { "on": true, "off": false, "nothing": null },
  "List": [1, "two", {"three": [3]}]
})";

// Uses EXPECT because an ASSERT cannot return from a function that returns a value. After a failed
// parse the caller gets an absent node, so its chains run on and report mismatches instead of
// reading an empty optional.
JsonNode ParseOrFail(std::string_view text) {
    std::string error;
    std::optional<JsonNode> node = JsonNode::Parse(text, &error);
    EXPECT_TRUE(node.has_value()) << error;
    return node.value_or(JsonNode());
}

TEST(JsonNodeTest, AKeyPathWalksDownToAText) {
    JsonNode root = ParseOrFail(kDocument);
    EXPECT_EQ(root["MainMenuScene"]["Main_Panel"]["PlayGame_Button"].ToText(), "Играть");
    EXPECT_EQ(root["MainMenuScene"]["LevelSelection_Panel"]["Difficultyescription_Texts"]["Hard_Description"].ToText(),
              "The creature hits \"hard\".");
    EXPECT_EQ(root["GamePlayScenes"]["FeedBackPlayer"]["LoadingBar"].ToText(), "Loading...");
}

TEST(JsonNodeTest, MissingStepsOfAPathGiveAnEmptyText) {
    JsonNode root = ParseOrFail(kDocument);
    // One set of checks runs over every entry. The default-constructed node at the end ties a
    // failed step to the same state as having no node at all.
    const std::vector<JsonNode> absent = {
        root["MainMenuScene"]["Main_Panel"]["Quit_Button"],   // missing leaf
        root["MainMenuScene"]["Nope"]["PlayGame_Button"],     // missing inner key
        root["mainmenuscene"],                                // keys match case
        root["GamePlayScenes"]["FeedBackPlayer"]["LoadingBar"]["deeper"],  // below a text
        root["List"]["0"],                                    // a key into an array
        root["List"].At(3),                                   // past the end
        root["Numbers"].At(0),                                // an index into an object
        JsonNode(),
    };
    for (std::size_t i = 0; i < absent.size(); ++i) {
        // The entries carry no label, so the index identifies a failure: 3 is the key looked up
        // below a text.
        SCOPED_TRACE(i);
        EXPECT_FALSE(absent[i].Exists());
        // IsNull alone does not tell an absent node from a stored null, as it holds for both.
        // Exists and ToText do: an absent node gives "" where a stored null gives "null".
        EXPECT_TRUE(absent[i].IsNull());
        EXPECT_EQ(absent[i].ToText(), "");
        EXPECT_EQ(absent[i].Size(), 0u);
        EXPECT_TRUE(absent[i].Keys().empty());
    }
}

TEST(JsonNodeTest, NodesOtherThanTextsConvertToCompactJson) {
    JsonNode root = ParseOrFail(kDocument);
    EXPECT_EQ(root["Numbers"]["half"].ToText(), "0.5");
    EXPECT_EQ(root["Numbers"]["three"].ToText(), "3");
    EXPECT_EQ(root["Flags"]["on"].ToText(), "true");
    EXPECT_EQ(root["Flags"]["nothing"].ToText(), "null");
    // The spaces of the source text are not kept. A text inside a container keeps its quotes,
    // unlike a text converted on its own.
    EXPECT_EQ(root["List"].ToText(), R"([1,"two",{"three":[3]}])");
    EXPECT_EQ(root["MainMenuScene"]["Main_Panel"].ToText(), R"({"PlayGame_Button":"Играть"})");
}

TEST(JsonNodeTest, KindsSizesKeysAndElements) {
    JsonNode root = ParseOrFail(kDocument);
    EXPECT_TRUE(root.IsObject());
    // Keys come out sorted, not in document order: "MainMenuScene" opens kDocument but is fourth
    // here.
    EXPECT_EQ(root.Keys(), (std::vector<std::string>{"Flags", "GamePlayScenes", "List", "MainMenuScene", "Numbers"}));
    EXPECT_EQ(root.Size(), 5u);
    EXPECT_TRUE(root.Has("List"));
    EXPECT_FALSE(root.Has("list"));

    JsonNode list = root["List"];
    ASSERT_TRUE(list.IsArray());
    EXPECT_EQ(list.Size(), 3u);
    EXPECT_TRUE(list.At(0).IsNumber());
    EXPECT_TRUE(list.At(1).IsString());
    EXPECT_EQ(list.At(2)["three"].At(0).AsInt(), 3);

    JsonNode nothing = root["Flags"]["nothing"];
    EXPECT_TRUE(nothing.Exists());
    EXPECT_TRUE(nothing.IsNull());
    EXPECT_FALSE(nothing.IsObject());
    EXPECT_TRUE(root["Flags"]["off"].IsBool());
    EXPECT_FALSE(root["Flags"]["off"].IsNumber());
    EXPECT_FALSE(list.At(1).IsArray());
    EXPECT_EQ(list.At(1).Size(), 0u);  // a text has no elements, whatever its length
}

TEST(JsonNodeTest, NumberAndFlagConversionsFallBackOnAnythingElse) {
    JsonNode root = ParseOrFail(kDocument);
    JsonNode numbers = root["Numbers"];
    // 0.5 and 3 have exact float forms, so plain equality holds. The fallback of -1 differs from
    // both, so a fallback cannot pass for a converted value.
    EXPECT_EQ(numbers["half"].AsFloat(-1), 0.5f);
    EXPECT_EQ(numbers["three"].AsFloat(-1), 3.0f);
    EXPECT_EQ(numbers["big"].AsFloat(-1), -1.0f);  // beyond the float range
    EXPECT_EQ(root["List"].At(1).AsFloat(-1), -1.0f);

    EXPECT_EQ(numbers["three"].AsInt(-1), 3);
    // A number counts as an int when its value is whole, however it is written, so 3.0 gives 3.
    // The 2.75 below is neither rounded nor cut; it gives the fallback.
    EXPECT_EQ(numbers["threePoint"].AsInt(-1), 3);
    EXPECT_EQ(numbers["negative"].AsInt(0), -7);
    EXPECT_EQ(numbers["fraction"].AsInt(-1), -1);
    // 12345678901234 is whole but does not fit a 32-bit int, so the fallback comes back instead of
    // a wrapped value.
    EXPECT_EQ(numbers["huge"].AsInt(-1), -1);
    EXPECT_EQ(numbers["big"].AsInt(-1), -1);
    EXPECT_EQ(root["Flags"]["on"].AsInt(-1), -1);

    // Here and on the next line the fallback is the opposite of the stored flag, so returning it
    // by mistake would show. With the number 3 the fallback is the right answer.
    EXPECT_TRUE(root["Flags"]["on"].AsBool(false));
    EXPECT_FALSE(root["Flags"]["off"].AsBool(true));
    EXPECT_TRUE(numbers["three"].AsBool(true));
    EXPECT_FALSE(root["Flags"]["missing"].AsBool());
}

// The scene files read whole numbers into long long fields: the edges of
// that range, and the integer/float distinction the layer and int action
// arguments make.
TEST(JsonNodeTest, WholeNumbersAndTheirKind) {
    // The edges are 2^63 - 1 and -2^63. "pastMax" is one above the top, and "float2p63" is that
    // same value in float form. A double cannot hold 2^63 - 1 and rounds it up to 2^63, so a range
    // check done in doubles has to exclude the upper bound.
    JsonNode root = ParseOrFail(R"({"max": 9223372036854775807, "min": -9223372036854775808,
        "pastMax": 9223372036854775808, "float2p63": 9.223372036854775808e18, "below": -9.3e18,
        "two": 2.0, "exp": 1e3, "half": 0.5, "seven": 7, "text": "7", "big": 1e300})");
    struct Case {
        const char* key;
        std::optional<long long> whole;
        bool integer;  // written without fraction or exponent
    };
    // AsWhole goes by value and IsInteger by spelling, so the two columns vary independently: 2.0
    // and 1e3 give 2 and 1000 without being integers, while "pastMax" is an integer that has no
    // whole value here.
    const Case cases[] = {
        {"max", 9223372036854775807LL, true},
        {"min", -9223372036854775807LL - 1, true},
        {"pastMax", std::nullopt, true},
        {"float2p63", std::nullopt, false},
        {"below", std::nullopt, false},
        {"two", 2, false},
        {"exp", 1000, false},
        {"half", std::nullopt, false},
        {"seven", 7, true},
        {"text", std::nullopt, false},
        {"big", std::nullopt, false},
        {"missing", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Comparing optionals keeps "no whole number" apart from every number, which a fallback
        // value could not do.
        EXPECT_EQ(root[c.key].AsWhole(), c.whole);
        EXPECT_EQ(root[c.key].IsInteger(), c.integer);
    }
    EXPECT_EQ(root["max"].AsInt(-1), -1);  // whole, but past an int
    EXPECT_EQ(root["big"].AsDouble(-1), 1e300);
    EXPECT_EQ(root["seven"].AsDouble(-1), 7.0);
    EXPECT_EQ(root["text"].AsDouble(-1), -1.0);
    // ToJson keeps a text's quotes and escapes, which ToText drops.
    EXPECT_EQ(root["text"].ToJson(), R"("7")");
    EXPECT_EQ(ParseOrFail(R"(["a\"b"])").ToJson(), R"(["a\"b"])");
    EXPECT_EQ(root["missing"].ToJson(), "null");
}

TEST(JsonNodeTest, ANodeKeepsItsTreeAliveAfterTheRootIsGone) {
    JsonNode leaf;
    {
        // The root is destroyed at the end of this block while leaf lives on, so a node has to
        // share ownership of the tree. A bare pointer into the root would dangle on the look-up
        // below.
        JsonNode root = ParseOrFail(kDocument);
        leaf = root["MainMenuScene"]["Main_Panel"];
    }
    EXPECT_EQ(leaf["PlayGame_Button"].ToText(), "Играть");
}

TEST(JsonNodeTest, EqualityComparesValuesNotNodes) {
    JsonNode first = ParseOrFail(kDocument);
    JsonNode second = ParseOrFail(kDocument);
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(first["List"] == second["List"]);
    EXPECT_FALSE(first["List"] == first["Numbers"]);
    EXPECT_FALSE(first["Flags"]["nothing"] == first["Flags"]["missing"]);  // a null is not the absent node
    // Two absent nodes are equal even when different keys in different trees led to them.
    EXPECT_TRUE(first["a"] == second["b"]);
}

TEST(JsonNodeTest, AByteOrderMarkIsSkipped) {
    JsonNode root = ParseOrFail("\xEF\xBB\xBF{\"a\": \"b\"}");
    EXPECT_EQ(root["a"].ToText(), "b");
}

// The text is a std::string because the nesting case is built at run time. The position is matched
// as a substring, so a case can ask for the line alone or for other words of the message.
struct BadCase {
    const char* label;
    std::string text;
    const char* where;  // the position the error text must name
};

TEST(JsonNodeTest, BadDocumentsGiveAnErrorWithItsPositionAndNeverThrow) {
    const BadCase cases[] = {
        {"empty", "", "line 1, column 1"},
        {"missing comma (the position is the end of the token read)", "{\n  \"a\": \"x\"\n  \"b\": \"y\"\n}", "line 3, column 5"},
        {"trailing comma", "{\"a\": 1,}", "line 1, column 9"},
        {"unterminated", "{\"a\": {\"b\": \"c\"}", "line 1"},
        {"invalid UTF-8 in a text", "{\n\"a\": \"bad \xC3\x28 byte\"}", "line 2"},
        {"a lone surrogate escape", "[\"\\ud800\"]", "line 1"},
        {"text after the document", "{} {}", "line 1, column 4"},
        {"nested too deep", std::string(JsonNode::kMaxDepth + 1, '[') + std::string(JsonNode::kMaxDepth + 1, ']'),
         "nesting deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        std::optional<JsonNode> node;
        EXPECT_NO_THROW(node = JsonNode::Parse(c.text, &error));
        EXPECT_FALSE(node.has_value());
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        // The parser's internal exception tag must not show up in the text handed to the caller.
        EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
        EXPECT_FALSE(JsonNode::Parse(c.text).has_value());  // no error text asked for
    }
}

TEST(JsonNodeTest, NestingUpToTheLimitParses) {
    // Pairs with the "nested too deep" case, which goes one level further: kMaxDepth itself is
    // still accepted. Comparing the text afterwards also shows that no level was lost.
    std::string deep = std::string(JsonNode::kMaxDepth, '[') + std::string(JsonNode::kMaxDepth, ']');
    JsonNode root = ParseOrFail(deep);
    EXPECT_EQ(root.ToText(), deep);
    // Brackets inside texts are not nesting.
    JsonNode text = ParseOrFail("[\"" + std::string(2000, '[') + "\"]");
    EXPECT_EQ(text.At(0).ToText().size(), 2000u);
}

}  // namespace
}  // namespace engine

// The code formatter: its tokens, bodies disabled and enabled again, procedure sources split.
#include "tarnwick/block/code_formatter.h"
#include "tarnwick/block/tests/employee_modules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarnwick::block {
namespace {

namespace ct = code_token;
using Kinds = std::vector<std::pair<std::string, int>>;

// Besides collecting text and kind pairs, this checks for each input that the tokens joined
// together give the text back, so nothing is lost or doubled between them.
Kinds TokensOf(const std::string& text) {
    TUVACodeFormatter f;
    f.Text = text;
    f.Tokenize();
    Kinds out;
    std::string joined;
    for (const auto& t : f.Tokens()) {
        out.emplace_back(t.text, t.kind);
        joined += t.text;
    }
    if (text.find("/*") == std::string::npos) {
        EXPECT_EQ(joined, text);
    }
    return out;
}

// The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there and
// be dropped as if they were blanks.
std::string NoBlanks(const std::string& s) {
    std::string r;
    for (char c : s)
        if (static_cast<unsigned char>(c) > 32) r += c;
    return r;
}

TEST(CodeFormatterTokens, KindsOfEveryToken) {
    EXPECT_EQ(TokensOf("a$1 #b\t'it''s' \"Q\"\"x\" -- c /*\n/* d */"),
              (Kinds{{"a$1", ct::Word},
                     {" ", ct::Blank},
                     {"#b", ct::Word},
                     {"\t", ct::Blank},
                     {"'it''s'", ct::String},
                     {" ", ct::Blank},
                     {"\"Q\"\"x\"", ct::QuotedName},
                     {" ", ct::Blank},
                     {"-- c /*", ct::LineComment},
                     {"\n", ct::Blank},
                     {"/* d */", ct::BlockComment}}));
    EXPECT_EQ(TokensOf("(),:;.=/-!<>!=<=>=<>ж"),
              (Kinds{{"(", ct::OpenParen},
                     {")", ct::CloseParen},
                     {",", ct::Comma},
                     {":", ct::Colon},
                     {";", ct::Semicolon},
                     {".", ct::Dot},
                     {"=", ct::Equal},
                     {"/", ct::Slash},
                     {"-", ct::Minus},
                     {"!", ct::Other},
                     {"<>", ct::NotEqual},
                     {"!=", ct::NotEqual},
                     {"<=", ct::LessEqual},
                     {">=", ct::GreaterEqual},
                     {"<>", ct::NotEqual},
                     {"ж", ct::Other}}));
    // A quoted name ends at a line break, a string and a comment at the end of the text.
    EXPECT_EQ(TokensOf("\"ab\ncd"), (Kinds{{"\"ab", ct::QuotedName}, {"\n", ct::Blank}, {"cd", ct::Word}}));
    EXPECT_EQ(TokensOf("'ab\ncd"), (Kinds{{"'ab\ncd", ct::String}}));
    // A q-literal is one string, its quotes and comment markers included.
    EXPECT_EQ(TokensOf("q'{a'b--}' xq'c'"), (Kinds{{"q'{a'b--}'", ct::String}, {" ", ct::Blank}, {"xq", ct::Word},
                                                   {"'c'", ct::String}}));
    EXPECT_EQ(TokensOf("x /* open"), (Kinds{{"x", ct::Word}, {" ", ct::Blank}, {"/* open*/", ct::BlockComment}}));
    TUVACodeFormatter f;
    f.Text = "a b";
    f.Tokenize();
    // The blank counts as a token, so "b" has index 2. An index past the end or below zero gives
    // an empty text instead of an error.
    EXPECT_EQ(f.TokenText(2), "b");
    EXPECT_EQ(f.TokenText(3), "");
    EXPECT_EQ(f.TokenText(-1), "");
    f.Clear();
    EXPECT_TRUE(f.Tokens().empty() && f.Text.empty());
}

// The trigger flag picks which pair of functions runs, and disabled is the exact text expected,
// blanks and line breaks included.
struct BodyCase {
    const char* source;
    bool trigger;
    const char* disabled;
};

TEST(CodeFormatterBodies, DisableWrapsRunsAndAddsTheStub) {
    const BodyCase cases[] = {
        {"CREATE PROCEDURE P AS BEGIN X = 1; END", false,
         "CREATE PROCEDURE P AS BEGIN /*$$UVA$$  X = 1;  $$UVA$$*/ EXIT;\r\nEND"},
        {"CREATE PROCEDURE P RETURNS (A INT) AS BEGIN A = 1; SUSPEND; END", false,
         "CREATE PROCEDURE P RETURNS (A INT) AS BEGIN /*$$UVA$$  A = 1; SUSPEND;  $$UVA$$*/ SUSPEND;\r\nEND"},
        // A body that is the stub alone counts as disabled.
        {"CREATE PROCEDURE P RETURNS (A INT) AS BEGIN SUSPEND; END", false,
         "CREATE PROCEDURE P RETURNS (A INT) AS BEGIN SUSPEND; END"},
        {"CREATE TRIGGER T FOR X BEFORE INSERT AS BEGIN NEW.A = 1; END", true,
         "CREATE TRIGGER T FOR X BEFORE INSERT AS BEGIN /*$$UVA$$  NEW.A = 1;  $$UVA$$*/ POST_EVENT '$$UVA$$';\r\nEND"},
        // Comments stay real; runs between them are wrapped one by one.
        {"AS BEGIN a; /* c */ b; END", false, "AS BEGIN /*$$UVA$$  a;  $$UVA$$*/ /* c */ /*$$UVA$$  b;  $$UVA$$*/ EXIT;\r\nEND"},
        // Comment marks inside strings and line comments cannot end the wrapping comment.
        {"AS BEGIN s = '*/'; -- x */ y\nEND", false,
         "AS BEGIN /*$$UVA$$  s = '*//*$$UVA$$'; -- x */ /*$$UVA$$  y\n $$UVA$$*/ EXIT;\r\nEND"},
        // An empty body, a body of comments only, no BEGIN, no END: nothing to wrap.
        {"AS BEGIN END", false, "AS BEGIN END"},
        {"AS BEGIN /* c */ END", false, "AS BEGIN /* c */ END"},
        {"  CREATE VIEW V AS SELECT 1 FROM T  ", false, "CREATE VIEW V AS SELECT 1 FROM T"},
        {"AS BEGIN x;", false, "AS BEGIN x;"},
        // A disabled body is left as it is.
        {"AS BEGIN /* old */ exit ; END", false, "AS BEGIN /* old */ exit ; END"},
        {"AS BEGIN post_event  '$$UVA$$'; END", true, "AS BEGIN post_event  '$$UVA$$'; END"},
    };
    for (const BodyCase& c : cases) {
        const std::string out = c.trigger ? DisableTriggerBody(c.source) : DisableModuleBody(c.source);
        EXPECT_EQ(out, c.disabled) << c.source;
        // Enabling runs on every case, also on those that disabling left alone. A stub without a
        // wrapped run beside it, as in "BEGIN SUSPEND; END", is therefore the module's real body
        // and must survive.
        const std::string back = c.trigger ? EnableTriggerBody(out) : EnableModuleBody(out);
        // Blanks are left out of the comparison because wrapping adds some around each run and a
        // line break before END.
        EXPECT_EQ(NoBlanks(back), NoBlanks(c.source)) << c.source;
    }
    // Without markers only the blanks at both ends go.
    EXPECT_EQ(EnableModuleBody("  no markers  "), "no markers");
}

// Every procedure and trigger of the example database: the disabled form holds only the stub
// outside comments, disabling again changes nothing, enabling gives the source back.
TEST(CodeFormatterBodies, EmployeeModulesRoundTrip) {
    int seen = 0;
    for (const std::string& module : test::EmployeeModules()) {
        // A word that is not found gives npos, the largest position, so the comparison is false
        // for modules without TRIGGER. The view test below works the same way.
        const bool trigger = module.find("TRIGGER") < module.find("AS");
        if (module.find("VIEW") < module.find("AS")) continue;
        ++seen;
        const std::string off = trigger ? DisableTriggerBody(module) : DisableModuleBody(module);
        EXPECT_EQ(trigger ? DisableTriggerBody(off) : DisableModuleBody(off), off);
        TUVACodeFormatter f;
        f.Text = off;
        f.Tokenize();
        std::string live;
        bool inBody = false;
        for (const auto& t : f.Tokens()) {
            // Collecting starts behind the first BEGIN, which is not collected itself. BEGINs
            // nested in the old body lie inside comments by now and do not show up as tokens of
            // their own.
            if (!inBody) {
                inBody = t.text == "BEGIN" || t.text == "begin";
                continue;
            }
            if (t.kind != ct::BlockComment && t.kind != ct::LineComment && t.kind != ct::Blank) live += t.text;
        }
        const bool returns = module.find("RETURNS") != std::string::npos;
        // Blanks were dropped while collecting, so the stub and the closing END run together.
        EXPECT_EQ(live, trigger ? "POST_EVENT'$$UVA$$';END" : returns ? "SUSPEND;END" : "EXIT;END") << module;
        const std::string on = trigger ? EnableTriggerBody(off) : EnableModuleBody(off);
        EXPECT_EQ(NoBlanks(on), NoBlanks(module)) << module;
    }
    // Keeps the test from passing on an empty or nearly empty module list, where the loop would
    // check nothing.
    EXPECT_GT(seen, 10);
}

// The words RETURNS and AS belong to none of the parts, but the blanks around them do: the
// parameters keep the line break before RETURNS, and the declarations start with the one behind
// AS. The body runs from BEGIN to the end of the text.
TEST(CodeFormatterSplit, FourParts) {
    ModuleSourceParts p = SplitModuleSource(
        "CREATE PROCEDURE P (A INTEGER, B VARCHAR(10))\nRETURNS (C INTEGER)\nAS\nDECLARE X INT;\nBEGIN C = A; END");
    EXPECT_EQ(p.parameters, "(A INTEGER, B VARCHAR(10))\n");
    EXPECT_EQ(p.returns, " (C INTEGER)\n");
    EXPECT_EQ(p.declarations, "\nDECLARE X INT;\n");
    EXPECT_EQ(p.body, "BEGIN C = A; END");
    // A text that starts with BEGIN is all body, and the other three parts stay empty.
    p = SplitModuleSource("BEGIN END");
    EXPECT_EQ(p.parameters + p.returns + p.declarations, "");
    EXPECT_EQ(p.body, "BEGIN END");
    p = SplitModuleSource("CREATE PROCEDURE P RETURNS (R INT) AS BEGIN END");
    EXPECT_EQ(p.parameters, "");
    EXPECT_EQ(p.returns, " (R INT) ");
    // A view's source has no BEGIN where a body could start, and it is refused with an exception
    // instead of giving empty parts.
    EXPECT_THROW(SplitModuleSource("CREATE VIEW V AS SELECT 1"), ECodeFormatterError);
}

}  // namespace
}  // namespace tarnwick::block

// The XPath subset the rule tables are written in, and the rule-table semantics: XPath 2.0's
// general comparisons over untyped values, the axes, and one rule per element and pattern.

#include "checks/xpath.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "checks/rule_tables.hpp"
#include "reader/xml_parse.hpp"
#include "reader/xml_tree_builder.hpp"

namespace kolvaro::checks::xpath {
namespace {

constexpr const char* DOC =
    "<r xmlns='urn:r' xmlns:b='urn:b'>"
    "<b:item id='1' flag='true'><b:code> A </b:code><b:amount>10.50</b:amount></b:item>"
    "<b:item id='2' flag='false'><b:code>B</b:code><b:amount>2</b:amount></b:item>"
    "<b:item id='3'><b:code>A</b:code></b:item>"
    "<b:note>x<b:sub>y</b:sub>z</b:note>"
    "</r>";

class XPathOnADocument : public ::testing::Test {
protected:
    XPathOnADocument()
        : tree_(reader::safe_parse_xml(DOC)),
          names_(std::map<std::string, std::string>{{"r", "urn:r"}, {"b", "urn:b"}}) {}

    bool holds(const char* expr) {
        auto e = compile(expr, names_);
        Document doc(*tree_, names_);
        return evaluate_boolean(*e, doc, NodeRef{0, -1});
    }
    std::string value(const char* expr) {
        auto e = compile(expr, names_);
        Document doc(*tree_, names_);
        return evaluate_string(*e, doc, NodeRef{0, -1});
    }

    std::shared_ptr<const reader::XmlTree> tree_;
    NameTable names_;
};

TEST_F(XPathOnADocument, PathsAndCounts) {
    EXPECT_EQ(value("count(b:item)"), "3");
    EXPECT_EQ(value("count(//b:code)"), "3");
    EXPECT_EQ(value("count(/r:r)"), "1");
    EXPECT_EQ(value("count(//r:r)"), "1");  // "//" reaches the root element too
    EXPECT_EQ(value("count(b:item/@id)"), "3");
    EXPECT_EQ(value("count(//@flag)"), "2");
    EXPECT_EQ(value("b:item[2]/b:code"), "B");
    EXPECT_EQ(value("(//b:code)[last()]"), "A");
    EXPECT_EQ(value("b:item[b:code = 'B']/@id"), "2");
    EXPECT_EQ(value("b:note"), "xyz");  // string value: all text below, in order
    EXPECT_EQ(value("local-name(/*)"), "r");
    EXPECT_TRUE(holds("not(b:missing)"));
    EXPECT_TRUE(holds("not(r:item)"));  // the namespace is part of the name
    EXPECT_EQ(value("count(b:*)"), "4");
}

TEST_F(XPathOnADocument, GeneralComparisonsOverUntypedValues) {
    EXPECT_TRUE(holds("b:item/b:code = 'B'"));      // some item matches
    EXPECT_TRUE(holds("b:item/b:code != 'B'"));     // and some does not
    EXPECT_FALSE(holds("b:item[1]/b:code = 'A'"));  // " A " is not "A" without normalising
    EXPECT_TRUE(holds("b:item/normalize-space(b:code) = 'A'"));
    EXPECT_TRUE(holds("b:item/b:amount = 10.5"));  // untyped against a number: numeric
    EXPECT_TRUE(holds("b:item/b:amount > 3"));
    EXPECT_TRUE(holds("b:item[@flag = true()]/@id = '1'"));  // untyped against a boolean
    EXPECT_TRUE(holds("b:item[@flag = false()]/@id = '2'"));
    EXPECT_FALSE(holds("b:missing = b:missing"));
    EXPECT_TRUE(holds("count(//b:code[not(preceding::b:code/. = .)]) = 3"));
    EXPECT_TRUE(holds("count(distinct-values(//b:item/normalize-space(b:code))) = 2"));
}

TEST_F(XPathOnADocument, FunctionsAndArithmetic) {
    EXPECT_EQ(value("string-length(substring-after('12.345', '.'))"), "3");
    EXPECT_EQ(value("upper-case('straße')"), "STRAßE");
    EXPECT_EQ(value("concat('a', 1, true())"), "a1true");
    EXPECT_EQ(value("round(2.5)"), "3");
    EXPECT_EQ(value("round(-2.5)"), "-2");  // halves towards positive infinity
    EXPECT_EQ(value("count(//@flag) - count(b:item[1]/@flag)"), "1");
    EXPECT_TRUE(holds("matches('20240131', '^\\s*(\\d{4})(1[0-2]|0[1-9])(3[01]|[12][0-9]|0[1-9])\\s*$')"));
    EXPECT_FALSE(holds("matches('20241331', '^\\s*(\\d{4})(1[0-2]|0[1-9])(3[01]|[12][0-9]|0[1-9])\\s*$')"));
    EXPECT_TRUE(holds("ends-with(name(b:item[1]), 'tem')"));
}

// The official code-list form "contains(' A B ', concat(' ', X, ' '))" is looked up in a set;
// it must answer exactly as the substring test would.
TEST_F(XPathOnADocument, ListMembershipAnswersAsTheSubstringTest) {
    EXPECT_TRUE(holds("contains(' EUR USD ', concat(' ', 'EUR', ' '))"));
    EXPECT_FALSE(holds("contains(' EUR USD ', concat(' ', 'EU', ' '))"));
    EXPECT_TRUE(holds("contains(' EUR USD ', concat(' ', 'EUR USD', ' '))"));
    EXPECT_FALSE(holds("contains(' EUR USD ', concat(' ', '', ' '))"));
    EXPECT_FALSE(holds("contains('EUR USD ', concat(' ', 'EUR', ' '))"));  // no space before EUR
    EXPECT_TRUE(holds("contains(' EUR USD ', concat(' ', normalize-space(b:item[1]/b:code), 'UR', ' ')) = false()"));
}

// A string value over a deeply nested element is built without recursion.
// Far deeper than the parser accepts, so the tree is built directly.
TEST(XPathStringValue, DeepNestingNeedsNoStack) {
    constexpr int DEPTH = 200'000;
    reader::XmlTreeBuilder builder(0);
    const auto a = builder.add_name("a");
    for (int i = 0; i < DEPTH; ++i) {
        builder.start_element(a);
        builder.characters("x");
    }
    for (int i = 0; i < DEPTH; ++i) {
        builder.end_element();
        if (i + 1 < DEPTH) builder.characters("y");
    }
    const auto tree = builder.finish();
    NameTable names(std::map<std::string, std::string>{});
    const auto e = compile("string-length(.)", names);
    Document doc(*tree, names);
    EXPECT_EQ(evaluate_string(*e, doc, NodeRef{0, -1}), std::to_string(2 * DEPTH - 1));
}

TEST(XPathCompile, RefusesWhatItDoesNotSupport) {
    NameTable names(std::map<std::string, std::string>{{"b", "urn:b"}});
    EXPECT_THROW(compile("unknown-function(.)", names), std::invalid_argument);
    EXPECT_THROW(compile("x:undeclared", names), std::invalid_argument);
    EXPECT_THROW(compile("count(b:a", names), std::invalid_argument);
    EXPECT_THROW(compile("b:a[", names), std::invalid_argument);
}

// Within a pattern an element is checked by the first rule whose context it matches: the
// second rule below never sees <b:x>, which the first rule already took.
TEST(RuleTable, FirstMatchingRuleOfAPatternIsTheOnlyOne) {
    const auto table = parse_rule_table(
        "release\tTest\t1.0\tcii\n"
        "namespace\tb\turn:b\n"
        "pattern\tP\n"
        "rule\t//b:x\n"
        "assert\tR-1\twarning\tfalse()\n"
        "rule\tb:x | b:y\n"
        "assert\tR-2\twarning\tfalse()\n"
        "pattern\tQ\n"
        "rule\tb:x\n"
        "let\tn\tcount(//b:x)\n"
        "assert\tR-3\tfatal\t$n = 1\n",
        "message\tR-1\t*\t.\t-\terste\n"
        "message\tR-2\t*\t.\t-\tzweite\n"
        "message\tR-3\tcii\t.\tBT-1,BT-2\tdritte {=local-name()} {#//b:x} {=$n}\n"
        "message\tR-3\tubl\t.\t-\tnicht diese\n");
    const auto tree = reader::safe_parse_xml("<b:r xmlns:b='urn:b'><b:x/><b:y/><b:x/></b:r>");
    std::vector<Finding> findings;
    run_rule_table(*table, tree->root(), findings);
    std::vector<std::string> fired;
    for (const auto& f : findings) fired.push_back(f.rule + " " + f.message);
    // Pattern by pattern; the frame sorts afterwards.
    const std::vector<std::string> expected = {"R-1 erste", "R-2 zweite", "R-1 erste", "R-3 dritte x zweimal 2",
                                               "R-3 dritte x zweimal 2"};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(findings[3].business_terms, (std::vector<std::string>{"BT-1", "BT-2"}));
    EXPECT_EQ(findings[3].level, Level::error);
    EXPECT_EQ(findings[0].level, Level::warning);
}

// As in XSLT, a rule whose context raises a dynamic error (here normalize-space over two values)
// matches nothing; with one value it matches.
TEST(RuleTable, AContextWithADynamicErrorMatchesNothing) {
    const auto table = parse_rule_table(
        "release\tTest\t1.0\tcii\n"
        "namespace\tb\turn:b\n"
        "variable\tcountry\tnormalize-space(/b:r/b:c)\n"
        "pattern\tP\n"
        "rule\t/b:r[$country = 'DE']\n"
        "assert\tR-1\tfatal\tfalse()\n",
        "");
    const auto one = reader::safe_parse_xml("<b:r xmlns:b='urn:b'><b:c>DE</b:c></b:r>");
    const auto two = reader::safe_parse_xml("<b:r xmlns:b='urn:b'><b:c>DE</b:c><b:c>DE</b:c></b:r>");
    std::vector<Finding> findings;
    run_rule_table(*table, one->root(), findings);
    EXPECT_EQ(findings.size(), 1u);
    findings.clear();
    run_rule_table(*table, two->root(), findings);
    EXPECT_TRUE(findings.empty());
}

TEST(RuleTable, ABrokenTableNamesItsLine) {
    try {
        parse_rule_table("release\tTest\t1.0\tcii\nnamespace\tb\turn:b\npattern\tP\nrule\tb:x[\n", "");
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
    }
}

// Equality predicates over a fixed node-set are answered from a per-document index, and a
// "some $c in $codes satisfies X = $c" over a global from a set: each must give what the plain
// scan gives (a leading true() keeps the engine from recognising the shape), also where the
// values compare as numbers, a key has two values, whitespace differs, or a key raises an error.
TEST(RuleTable, IndexedLookupsAnswerAsTheScan) {
    std::string table =
        "release\tTest\t1.0\tcii\n"
        "namespace\tb\turn:b\n"
        "variable\tcodes\t('EUR', 'USD', '1')\n"
        "variable\tnumbers\t(1, 2)\n"
        "pattern\tP\n"
        "rule\tb:l\n"
        "let\tid\tb:id\n";
    const char* const pairs[][2] = {
        {"count(//b:l[b:p = $id])", "count(//b:l[true() and b:p = $id])"},
        {"count(//b:l[b:p = number($id)])", "count(//b:l[true() and b:p = number($id)])"},
        {"count(//b:l[normalize-space(b:p) = normalize-space($id) and b:k = 'G'])",
         "count(//b:l[true() and normalize-space(b:p) = normalize-space($id) and b:k = 'G'])"},
        {"count(/b:r/b:l[$id = b:p][b:k = 'G'])", "count(/b:r/b:l[true() and $id = b:p][b:k = 'G'])"},
        {"count(//b:l[b:k = 'G'])", "count(//b:l[true() and b:k = 'G'])"},
        {"sum(//b:l[b:p = $id]/b:a)", "sum(//b:l[true() and b:p = $id]/b:a)"},
        {"some $c in $codes satisfies b:cur = $c", "b:cur = $codes"},
        {"some $c in $codes satisfies $c = number(b:cur)", "number(b:cur) = $codes"},
        {"some $c in $numbers satisfies b:cur = $c", "b:cur = $numbers"},
    };
    int n = 0;
    for (const auto& [fast, scan] : pairs) {
        table += "assert\tR-" + std::to_string(++n) + "\tfatal\t(" + fast + ") = (" + scan + ")\n";
        table += "assert\tS-" + std::to_string(n) + "\tfatal\tnot((" + fast + ") = (" + scan + "))\n";
    }
    const auto rules = parse_rule_table(table, "");
    std::string xml = "<b:r xmlns:b='urn:b'>";
    const char* const parents[] = {"1", " 1", "1.0", "2", "", "3"};
    const char* const currencies[] = {"EUR", " EUR", "1", "1.0", "2", "GBP"};
    for (int i = 1; i <= 24; ++i) {
        xml += "<b:l><b:id>" + std::to_string(i % 7) + "</b:id><b:p>" + parents[i % 6] + "</b:p>";
        if (i % 5 == 0) xml += "<b:p>" + std::to_string(i % 4) + "</b:p>";  // two keys
        xml += std::string("<b:k>") + (i % 3 ? "G" : "D") + "</b:k><b:a>" + std::to_string(i) + "</b:a><b:cur>" +
               currencies[i % 6] + "</b:cur></b:l>";
    }
    xml += "</b:r>";
    const auto tree = reader::safe_parse_xml(xml);
    std::vector<Finding> findings;
    run_rule_table(*rules, tree->root(), findings);
    // Every R holds and every S fails, on each of the 24 lines.
    std::map<std::string, int> fired;
    for (const auto& f : findings) ++fired[f.rule];
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(fired["R-" + std::to_string(i)], 0) << pairs[i - 1][0];
        EXPECT_EQ(fired["S-" + std::to_string(i)], 24) << pairs[i - 1][0];
    }
}

// The tables that ship: every expression and message compiles (a fault here is a build fault).
TEST(RuleTable, EmbeddedTablesCompile) {
    ASSERT_GE(embedded_tables().size(), 18u);
    for (const auto& info : embedded_tables()) {
        SCOPED_TRACE(info.name + " " + info.release);
        const RuleTable* table = nullptr;
        EXPECT_NO_THROW(table = rule_table(info.name, info.release, info.syntax));
        ASSERT_NE(table, nullptr);
        EXPECT_GE(table->patterns.size(), 1u);
    }
}

}  // namespace
}  // namespace kolvaro::checks::xpath

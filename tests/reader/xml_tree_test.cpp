/*
 * Checks the XML tree that the parser or the builder produces, and the lookup and text helpers
 * that work on its elements. Most tests parse a short literal document, take the root element and
 * walk from there. The deep nesting test feeds the builder directly. Pointer and name-id
 * comparisons check storage that is shared inside a tree, which comparing strings could not show.
 * Other cases pin down what the helpers return for absent elements, blank text and repeated names.
 */
#include "reader/xml_tree.hpp"

#include <gtest/gtest.h>

#include "reader/xml_parse.hpp"
#include "reader/xml_tree_builder.hpp"

namespace kolvaro::reader {
namespace {

std::shared_ptr<const XmlTree> parse(std::string_view xml) {
    return safe_parse_xml(xml);
}

// Names come in three forms: URI in braces, prefix with a colon, and bare. A brace that is never
// closed yields an empty namespace, the same answer as for a name without one.
TEST(Names, LocalNameAndNamespace) {
    EXPECT_EQ(local_name("{urn:a}ID"), "ID");
    EXPECT_EQ(local_name("{urn:a:b}x"), "x");  // colons inside the URI do not count
    EXPECT_EQ(local_name("ram:ID"), "ID");
    EXPECT_EQ(local_name("ID"), "ID");
    EXPECT_EQ(namespace_uri("{urn:a:b}x"), "urn:a:b");
    EXPECT_EQ(namespace_uri("x"), "");
    EXPECT_EQ(namespace_uri("{unclosed"), "");
}

TEST(Tree, StructureOfAParsedDocument) {
    // The default namespace applies to elements but not to attributes, so z and x stay bare while
    // Plain becomes {urn:default}Plain. On the last child, xmlns='' switches the default off
    // again, hence its bare tag.
    const auto tree = parse(
        "<r:Root xmlns:r='urn:root' xmlns='urn:default' xmlns:a='urn:attr' z='1' a:y='2' x='3'>"
        "<Plain>one &amp; <![CDATA[<two>]]>&#x20AC;</Plain>tail "
        "<!-- not part of the tree --><?pi also not?>more"
        "<bare xmlns=''>\u00a0</bare>"
        "</r:Root>");
    const Element root = tree->root();
    EXPECT_EQ(root.tag(), "{urn:root}Root");
    EXPECT_EQ(root.local(), "Root");
    ASSERT_EQ(root.attribute_count(), 3u);  // namespace declarations are not attributes
    EXPECT_EQ(root.attribute(0).name, "z");
    EXPECT_EQ(root.attribute(1).name, "{urn:attr}y");
    EXPECT_EQ(root.attribute(2).name, "x");
    EXPECT_EQ(root.attribute(2).value, "3");
    EXPECT_EQ(attribute_by_local_name(root, "y"), "2");
    EXPECT_EQ(attribute_by_local_name(root, "missing"), "");

    const auto kids = root.child_elements();
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0].tag(), "{urn:default}Plain");
    // Plain characters, an entity, a CDATA section and a character reference must all be joined
    // into one text.
    EXPECT_EQ(kids[0].text(), "one & <two>\u20AC");
    // Comments and processing instructions vanish; the text around them is one tail.
    EXPECT_EQ(kids[0].tail(), "tail more");
    EXPECT_EQ(kids[1].tag(), "bare");
    EXPECT_EQ(kids[1].parent(), root);
    EXPECT_EQ(kids[0].next_sibling(), kids[1]);
    EXPECT_TRUE(kids[1].next_sibling().absent());
    EXPECT_EQ(root.tail(), "");
    EXPECT_EQ(tree->element_count(), 3u);
    // The end is exclusive: the three elements have indices 0 to 2, so the root's subtree ends at
    // 3.
    EXPECT_EQ(root.subtree_end(), 3u);
    EXPECT_EQ(kids[1].depth(), 1);
}

// Runs of blanks share one copy per length; every text and tail still reads as written, also
// where runs of one length differ, where blanks and words mix and where entities make blanks.
TEST(Tree, IndentationIsStoredOnceAndReadsAsWritten) {
    const auto tree = parse("<a>\n  <b>x</b>\n  <c> </c>\n\t<d>\n  y</d>\n  <e>&#10;  </e>\n  </a>");
    const Element a = tree->root();
    const auto kids = a.child_elements();
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ(a.text(), "\n  ");
    EXPECT_EQ(kids[0].text(), "x");
    EXPECT_EQ(kids[0].tail(), "\n  ");
    EXPECT_EQ(kids[1].text(), " ");
    EXPECT_EQ(kids[1].tail(), "\n\t");
    EXPECT_EQ(kids[2].text(), "\n  y");
    EXPECT_EQ(kids[2].tail(), "\n  ");
    EXPECT_EQ(kids[3].text(), "\n  ");
    EXPECT_EQ(kids[3].tail(), "\n  ");
    // Comparing data() compares addresses, not characters, so these lines prove the sharing that
    // the equality checks above cannot. The text of e shares the copy too, although its line feed
    // was written as a character reference.
    EXPECT_EQ(kids[0].tail().data(), a.text().data());
    EXPECT_EQ(kids[3].text().data(), a.text().data());
    EXPECT_NE(kids[1].tail().data(), a.text().data());
}

TEST(Tree, NamesAreInterned) {
    const auto tree = parse("<a xmlns:p='urn:p'><p:b/><p:b/><b p:b='1'/></a>");
    const auto kids = tree->root().child_elements();
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(tree->node(kids[0].index()).name, tree->node(kids[1].index()).name);
    // Element and attribute names share one table: the attribute p:b has the same name id as the
    // elements p:b. The third element is a b without a namespace, so its attribute is compared,
    // not its tag.
    EXPECT_EQ(tree->node(kids[0].index()).name, tree->attribute_record(tree->node(kids[2].index()).attr_begin).name);
    EXPECT_EQ(kids[0].tag().data(), kids[1].tag().data());
}

class Lookups : public ::testing::Test {
protected:
    // Two namespaces share local names on purpose: lookups must ignore them.
    std::shared_ptr<const XmlTree> tree = parse(
        "<Doc xmlns:a='urn:a' xmlns:b='urn:b'>"
        "<a:Party><b:Name>early</b:Name></a:Party>"
        "<a:Seller><a:Name>first</a:Name><b:Name>second</b:Name>"
        "<Deep><Name>third</Name></Deep></a:Seller>"
        "</Doc>");
    // Members are initialised in the order they are declared, so tree must stay before root, and
    // root before seller.
    Element root = tree->root();
    Element seller = child(root, "Seller");
};

// Seller has two direct Name children, and the one inside Deep is not counted. With several
// matches, child_text takes the first.
TEST_F(Lookups, ChildLooksOnlyOneLevelDown) {
    ASSERT_TRUE(seller);
    EXPECT_EQ(child_text(seller, "Name"), "first");
    const auto names = children(seller, "Name");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(element_text(names[1]), "second");
    EXPECT_TRUE(child(root, "Name").absent());  // grandchildren are never children
    EXPECT_TRUE(children(root, "Name").empty());
}

// Document order gives early, first, second, third. Below seller the first one drops out, which
// leaves three.
TEST_F(Lookups, DescendantsInDocumentOrderSelfIncluded) {
    const auto all = descendants(root, "Name");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(element_text(all[0]), "early");
    EXPECT_EQ(element_text(all[3]), "third");
    EXPECT_EQ(descendants(seller, "Name").size(), 3u);
    EXPECT_EQ(first_descendant(seller, "Seller"), seller);
    EXPECT_EQ(first_descendant(root, "Doc"), root);
    // The first match anywhere, even in an unrelated earlier branch.
    EXPECT_EQ(descendant_text(root, "Name"), "early");
    EXPECT_TRUE(first_descendant(root, "Nothing").absent());
}

// An absent element can be passed on to further lookups, which answer with absent, empty or zero.
// Callers can therefore chain them without testing each step.
TEST_F(Lookups, AbsentAnswersEmpty) {
    const Element none = child(root, "Missing");
    ASSERT_TRUE(none.absent());
    EXPECT_TRUE(child(none, "Name").absent());
    EXPECT_TRUE(children(none, "Name").empty());
    EXPECT_TRUE(descendants(none, "Name").empty());
    EXPECT_TRUE(first_descendant(none, "Name").absent());
    EXPECT_EQ(element_text(none), "");
    EXPECT_EQ(child_text(none, "Name"), "");
    EXPECT_EQ(descendant_text(none, "Name"), "");
    EXPECT_EQ(attribute_by_local_name(none, "x"), "");
    EXPECT_EQ(none.tag(), "");
    EXPECT_EQ(none.attribute_count(), 0u);
    EXPECT_TRUE(none.child_elements().empty());
    EXPECT_TRUE(none.parent().absent());
}

// The pieces are the element's text, then the text and tail of what lies inside it. For e these
// are x, y and z; "own tail" follows its end tag and is left out.
TEST(ElementText, PiecesTrimmedAndJoinedWithoutOwnTail) {
    const auto tree = parse("<r><e>\nx<c>y</c>z\n</e>own tail</r>");
    EXPECT_EQ(element_text(child(tree->root(), "e")), "x y z");

    const auto nested = parse("<r>  a <b> b1 <c>c</c>\t c-tail <d/> d-tail</b> b-tail <e>\u00a0</e>\n e-tail </r>");
    // The empty d and the e holding only a no-break space add no piece, so no doubled blanks
    // appear between the words.
    EXPECT_EQ(element_text(nested->root()), "a b1 c c-tail d-tail b-tail e-tail");
    EXPECT_EQ(element_text(child(nested->root(), "b")), "b1 c c-tail d-tail");
}

// Far deeper than the parser accepts, so the tree is built directly.
TEST(ElementText, DeepNestingNeedsNoRecursion) {
    constexpr int depth = 200'000;
    XmlTreeBuilder builder(0);
    const auto a = builder.add_name("a");
    for (int i = 0; i < depth; ++i) builder.start_element(a);
    builder.characters("x");
    // Characters added after end_element become the tail of the element just closed, so each level
    // but the outermost gets a "y".
    for (int i = 0; i < depth; ++i) {
        builder.end_element();
        if (i + 1 < depth) builder.characters("y");  // the root has no tail
    }
    const auto tree = builder.finish();
    const auto text = element_text(tree->root());
    // One x and depth - 1 times y make depth letters, with depth - 1 blanks between them: 2 *
    // depth - 1, here 399,999.
    EXPECT_EQ(text.size(), 2u * depth - 1);
    EXPECT_EQ(text.substr(0, 5), "x y y");
}

TEST(Trim, UnicodeWhiteSpace) {
    EXPECT_EQ(trim(" \t\n\r x y \r\n"), "x y");
    EXPECT_EQ(trim("\u00a0\u2003x\u3000\u00a0"), "x");  // no-break, em and ideographic spaces
    EXPECT_EQ(trim("\u200bx"), "\u200bx");              // zero width space is not white space
    EXPECT_EQ(trim("\u00a0"), "");
    EXPECT_EQ(trim(""), "");
}

// Both helpers trim before they judge a text, so blank entries are skipped and " a" and "a " count
// as one. unique_texts keeps the order of first appearance and distinguishes case, so "b" and "B"
// both stay.
TEST(Texts, FirstNonemptyAndUniqueTexts) {
    EXPECT_EQ(first_nonempty({"", " \u00a0", " b ", "c"}), "b");
    EXPECT_EQ(first_nonempty({"", " "}), "");
    EXPECT_EQ(first_nonempty({}), "");
    EXPECT_EQ(unique_texts({" a", "b", "a ", "", "  ", "B", "b"}), (std::vector<std::string>{"a", "b", "B"}));
}

}  // namespace
}  // namespace kolvaro::reader

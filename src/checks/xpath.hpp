#pragma once
// The part of XPath 2.0 that the official rules are written in, evaluated over the reader's
// element tree. Internal to src/checks.
//
// Supported: paths with the child, descendant(-or-self), self, parent, ancestor(-or-self),
// preceding, following(-sibling), preceding-sibling and attribute axes, name tests (QName,
// prefix:*, *, node(), text()), predicates (boolean and positional), filter steps such as
// "cac:TaxScheme/upper-case(cbc:ID)", unions, or / and, general comparisons (= != < <= > >=),
// arithmetic, and the functions the rules use (not, count, exists, empty, normalize-space,
// contains, concat, upper-case, lower-case, matches, distinct-values, string-length, substring,
// substring-before / -after, starts-with, ends-with, name, local-name, string, number, boolean,
// sum, round, true, false, position, last, translate), and the XPath 2.0 of the business rules:
// variables, for / some / every, if-then-else, let (written "let $x := … return …"), ranges
// ("1 to n"), sequences, castable as / cast as, the constructors xs:decimal, xs:integer,
// xs:double, xs:string, xs:date and xs:boolean, abs, floor, ceiling, replace, tokenize,
// string-join, string-to-codepoints, codepoints-to-string, reverse, code-list (a membership test
// in a list of words, which the tables use for the official code-list files), and functions the
// tables define themselves. Numbers keep their XPath types: xs:integer and xs:decimal are exact
// (model::Decimal), an untyped value in arithmetic or sum() is an xs:double, round() takes halves
// towards positive infinity.
//
// Where an XPath processor would stop with a dynamic error (a text that is no number, more than
// one item where one is expected) we go on with the first item or NaN, so that every other rule
// is still checked.
//
// Compiled expressions are immutable and may be shared between threads; a Document is the
// per-call evaluation state and belongs to one thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "reader/xml_tree.hpp"

namespace kolvaro::checks::xpath {

// A node: an element, one of its attributes, or the document node above the root element.
struct NodeRef {
    static constexpr std::uint32_t DOCUMENT = 0xFFFFFFFEu;
    std::uint32_t index = DOCUMENT;  // element index in the tree, or DOCUMENT
    std::int32_t attribute = -1;     // attribute position within the element, -1 for the element
    bool is_document() const { return index == DOCUMENT; }
    bool is_attribute() const { return attribute >= 0; }
    friend bool operator==(const NodeRef&, const NodeRef&) = default;
};

struct Expr;
struct Value;
class Document;

// The type a function's parameter or result is converted to.
enum class SequenceType : std::uint8_t { any, string, decimal, integer, double_, boolean, date };
SequenceType sequence_type(std::string_view name);  // "xs:decimal" → decimal; any otherwise

// A function a rule table defines (XSLT functions such as u:slack): its parameters, bound as
// variables, and its body, one expression.
struct FunctionDef {
    std::string name;
    std::vector<std::pair<std::uint32_t, SequenceType>> parameters;  // variable slot, type
    SequenceType result = SequenceType::any;
    std::shared_ptr<const Expr> body;
};

// A variable defined by a rule table (a global one, or a let of one rule), evaluated on first use.
struct VariableDef {
    std::uint32_t variable = 0;
    std::shared_ptr<const Expr> expr;
};

// The namespaces and names that compiled expressions refer to. Names get a slot each; a Document
// maps slots to the name ids of its tree once, so that name tests compare integers.
class NameTable {
public:
    explicit NameTable(std::map<std::string, std::string> prefixes) : prefixes_(std::move(prefixes)) {}
    // "{uri}local" for "prefix:local", the bare local name without a prefix. Throws
    // std::invalid_argument for an undeclared prefix.
    std::string resolve(std::string_view qname) const;
    std::string namespace_of(std::string_view prefix) const;
    // Messages shared by both syntaxes name elements of either: while lenient, an undeclared
    // prefix names a namespace no document uses instead of being an error.
    void set_lenient(bool lenient) { lenient_ = lenient; }
    // The shortest prefix declared for a namespace, empty when none is.
    std::string prefix_of(std::string_view uri) const;
    std::uint32_t slot(const std::string& braced);
    const std::vector<std::string>& slots() const { return slots_; }
    // The slot of a variable name (without "$").
    std::uint32_t variable(const std::string& name);
    std::size_t variable_count() const { return variables_.size(); }
    // Functions are looked up when called, so that a table may define them in any order.
    void define_function(FunctionDef function);
    const FunctionDef* function(std::string_view name) const;
    bool lenient() const { return lenient_; }
    // One compiled predicate per written form, so that what it decides at a node is computed
    // once however many rules write it: the existing one for `key`, or `fresh` stored under it.
    std::shared_ptr<const Expr> intern_predicate(const std::string& key, std::shared_ptr<const Expr> fresh,
                                                 bool& existed);
    // Numbers the predicates found in more than one place.
    std::uint32_t next_shared_predicate() { return shared_predicates_++; }

private:
    std::map<std::string, std::string> prefixes_;
    bool lenient_ = false;
    std::vector<std::string> slots_;
    std::unordered_map<std::string, std::uint32_t> slot_of_;
    std::unordered_map<std::string, std::uint32_t> variables_;
    std::map<std::string, FunctionDef, std::less<>> functions_;
    std::unordered_map<std::string, std::shared_ptr<const Expr>> predicates_;
    std::uint32_t shared_predicates_ = 0;
};

// Variables evaluated lazily against one context node: a table's globals against the document
// node, a rule's lets against the node it checks. Belongs to one thread.
class Scope {
public:
    Scope(const Document& document, const std::vector<VariableDef>& definitions, NodeRef context, const Scope* parent);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    // nullptr when neither this scope nor a parent defines the variable. `failed` is set when
    // evaluating it raised a dynamic error (its value is then what evaluation went on with).
    const Value* lookup(std::uint32_t variable, bool* failed = nullptr) const;

private:
    const Document* document_;
    const std::vector<VariableDef>* definitions_;
    NodeRef context_;
    const Scope* parent_;
    mutable std::vector<std::unique_ptr<Value>> values_;
    mutable std::vector<std::uint8_t> state_;  // 0 not yet, 1 being evaluated, 2 done, 3 done with an error
};

// Parses one expression. Throws std::invalid_argument with the reason for anything outside the
// supported part of the language.
std::shared_ptr<const Expr> compile(std::string_view text, NameTable& names);

// Evaluation state for one tree.
class Document {
public:
    Document(const reader::XmlTree& tree, const NameTable& names);
    ~Document();

    const NameTable& names() const { return *names_; }
    // The scope functions see (the table's globals); may be null.
    const Scope* globals() const { return globals_; }
    void set_globals(const Scope* globals) { globals_ = globals; }
    // A compiled regular expression for a pattern and flags, kept for the life of the document;
    // nullptr when the pattern is no valid expression.
    const std::regex* regex(const std::string& pattern, const std::string& flags) const;

    // name() of an element or attribute name: "prefix:local" with the table's prefix.
    const std::string& qualified_name(std::uint32_t name_id) const;

    // Values of expressions that depend on the document alone, computed once.
    const Value* cached_value(const Expr* expr) const;
    void cache_value(const Expr* expr, const Value& value, bool failed) const;
    int cached_truth(const Expr* expr) const;  // -1 unknown, else 0 / 1
    void cache_truth(const Expr* expr, bool truth, bool failed) const;
    bool cached_failed(const Expr* expr) const;        // computing it raised a dynamic error
    std::size_t cached_count(const Expr* expr) const;  // SIZE_MAX unknown
    // Whether the predicates of a pattern step hold at an element: -1 unknown, else 0 / 1.
    int cached_step(const void* step, std::uint32_t element) const;
    void cache_step(const void* step, std::uint32_t element, bool holds) const;
    void cache_count(const Expr* expr, std::size_t count) const { counts_[expr] = count; }

    // Equality lookups computed once per document (see the evaluator): the string values of a
    // sequence that lives as long as the document, and per path step and context node the
    // step's candidates keyed by the string value of one side of an equality predicate.
    struct StringSet {
        bool usable = false;  // every item is a string or untyped
        std::unordered_set<std::string> values;
    };
    struct KeyIndex {
        unsigned queries = 0;
        bool built = false, usable = false;
        std::unordered_map<std::string, std::vector<std::uint32_t>> positions;  // key → candidate positions
    };
    StringSet* string_set(const void* key) const {
        auto it = string_sets_.find(key);
        return it == string_sets_.end() ? nullptr : it->second.get();
    }
    StringSet& make_string_set(const void* key) const { return *(string_sets_[key] = std::make_unique<StringSet>()); }
    KeyIndex& key_index(const void* step, NodeRef context) const {
        auto& slot =
            key_indexes_[{step, (std::uint64_t{context.index} << 32) | static_cast<std::uint32_t>(context.attribute)}];
        if (!slot) slot = std::make_unique<KeyIndex>();
        return *slot;
    }

    // What a shared predicate decided at an element: -1 unknown, else 0 / 1 (two bits a node,
    // allocated for a predicate when it is first asked).
    int node_truth(std::uint32_t predicate, std::uint32_t element) const {
        if (predicate >= node_truths_.size() || node_truths_[predicate].empty()) return -1;
        const unsigned bits = (node_truths_[predicate][element / 4] >> (element % 4 * 2)) & 3u;
        return bits == 0 ? -1 : static_cast<int>(bits - 1);
    }
    void set_node_truth(std::uint32_t predicate, std::uint32_t element, bool truth) const {
        if (predicate >= node_truths_.size()) node_truths_.resize(predicate + 1);
        auto& bits = node_truths_[predicate];
        if (bits.empty()) bits.resize(tree_->element_count() / 4 + 1);
        bits[element / 4] = static_cast<std::uint8_t>(bits[element / 4] | ((truth ? 2u : 1u) << (element % 4 * 2)));
    }

    // Per union pattern and element name, the union's paths that may match such an element, in
    // the union's order; built by the matcher on first use.
    std::vector<std::vector<const Expr*>>* union_branches(const Expr* pattern) const {
        auto it = union_branches_.find(pattern);
        return it == union_branches_.end() ? nullptr : &it->second;
    }
    std::vector<std::vector<const Expr*>>& make_union_branches(const Expr* pattern) const {
        return union_branches_[pattern];
    }

    const reader::XmlTree& tree() const { return *tree_; }
    // The tree's name id for a slot, NONE when the tree has no such name.
    std::uint32_t name_id(std::uint32_t slot) const { return slot_ids_[slot]; }
    // Every element with that name id, in document order.
    const std::vector<std::uint32_t>& elements_named(std::uint32_t name_id) const;
    std::uint32_t name_count() const { return name_count_; }

private:
    const reader::XmlTree* tree_;
    const NameTable* names_;
    const Scope* globals_ = nullptr;
    mutable std::map<std::string, std::unique_ptr<std::regex>> regexes_;
    mutable std::unordered_map<const Expr*, std::unique_ptr<Value>> values_;
    mutable std::unordered_map<const Expr*, bool> truths_;
    mutable std::unordered_set<const Expr*> failed_;
    mutable std::unordered_map<const Expr*, std::size_t> counts_;
    mutable std::vector<std::optional<std::string>> qualified_;
    struct StepKeyHash {
        std::size_t operator()(const std::pair<const void*, std::uint32_t>& k) const {
            return std::hash<const void*>()(k.first) ^ (std::hash<std::uint32_t>()(k.second) * 0x9E3779B97F4A7C15ull);
        }
    };
    mutable std::unordered_map<std::pair<const void*, std::uint32_t>, bool, StepKeyHash> steps_;
    mutable std::unordered_map<const void*, std::unique_ptr<StringSet>> string_sets_;
    mutable std::vector<std::vector<std::uint8_t>> node_truths_;
    mutable std::unordered_map<const Expr*, std::vector<std::vector<const Expr*>>> union_branches_;
    struct IndexKeyHash {
        std::size_t operator()(const std::pair<const void*, std::uint64_t>& k) const {
            return std::hash<const void*>()(k.first) ^ (std::hash<std::uint64_t>()(k.second) * 0x9E3779B97F4A7C15ull);
        }
    };
    mutable std::unordered_map<std::pair<const void*, std::uint64_t>, std::unique_ptr<KeyIndex>, IndexKeyHash>
        key_indexes_;
    std::vector<std::uint32_t> slot_ids_;
    std::uint32_t name_count_ = 0;
    std::vector<std::vector<std::uint32_t>> by_name_;
};

// `scope`: the variables the expression may use (null: none).
bool evaluate_boolean(const Expr& expr, const Document& document, NodeRef context, const Scope* scope = nullptr);
// The string value of the first item (empty for an empty result).
std::string evaluate_string(const Expr& expr, const Document& document, NodeRef context, const Scope* scope = nullptr);
// The first item of the result: absent for an empty sequence; its string value; and the node
// when it is one.
struct FirstItem {
    bool present = false;
    std::string text;
    std::optional<NodeRef> node;
};
FirstItem evaluate_first(const Expr& expr, const Document& document, NodeRef context, const Scope* scope = nullptr);
// The nodes of a path expression (empty when it yields no nodes).
std::vector<NodeRef> evaluate_nodes(const Expr& expr, const Document& document, NodeRef context,
                                    const Scope* scope = nullptr);

// Whether `node` matches the expression read as an XSLT match pattern (a union of paths).
// `head_decided`: the caller has checked the name conditions of a single wildcard head
// (wildcard_may_match), so they are not evaluated again.
bool matches_pattern(const Expr& pattern, const Document& document, NodeRef node, bool head_decided = false,
                     const Scope* scope = nullptr);

// For an index into rule candidates: the name slots a pattern's last steps can match, and the
// wildcard steps (* or prefix:*) with the conditions of their predicates that depend on the
// element's name alone (such as ends-with(name(), 'Amount')), which can be decided once per name.
struct PatternHead {
    struct Wildcard {
        bool any_namespace = true;
        std::string uri;
        std::vector<std::shared_ptr<const Expr>> name_conditions;
    };
    std::vector<std::uint32_t> slots;
    std::vector<Wildcard> wildcards;
};
// Whether an element with this name id may match a wildcard (never false for one that matches).
bool wildcard_may_match(const PatternHead::Wildcard& wildcard, const Document& document, std::uint32_t name_id);

// For asserts that cannot fail in a document: not(path) and count(path) <= n over plain paths
// that name an element or attribute the document never uses.
bool holds_for_every_node(const Expr& test, const Document& document);
PatternHead pattern_head(const Expr& pattern);

}  // namespace kolvaro::checks::xpath

#include "checks/xpath.hpp"

#include "model/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cctype>
#include <cmath>
#include <optional>
#include <regex>
#include <stdexcept>
#include <unordered_set>

namespace kolvaro::checks::xpath {

using reader::XmlTree;

// --- values -----------------------------------------------------------------------------------

struct Atomic {
    enum Type : std::uint8_t { untyped, string, number, boolean, decimal, integer, date };
    Type type = string;
    std::string text;  // untyped, string, date ("YYYY-MM-DD" as written, trimmed)
    double number_value = 0;
    bool boolean_value = false;
    model::Decimal exact;  // decimal, integer

    static Atomic of_string(std::string s) { return {string, std::move(s), 0, false, {}}; }
    static Atomic of_untyped(std::string s) { return {untyped, std::move(s), 0, false, {}}; }
    static Atomic of_number(double d) { return {number, {}, d, false, {}}; }
    static Atomic of_boolean(bool b) { return {boolean, {}, 0, b, {}}; }
    static Atomic of_decimal(model::Decimal d, bool integer_type = false) {
        return {integer_type ? integer : decimal, {}, 0, false, std::move(d)};
    }
    static Atomic of_integer(std::int64_t i) { return of_decimal(model::Decimal::from_integer(i), true); }
    static Atomic of_date(std::string s) { return {date, std::move(s), 0, false, {}}; }
    bool numeric() const { return type == number || type == decimal || type == integer; }
};

// A sequence: nodes in document order, or atomic values. Mixed sequences do not occur in the
// rules; where one is built the nodes are atomized.
struct Value {
    bool is_nodes = true;
    std::vector<NodeRef> nodes;
    std::vector<Atomic> atoms;

    static Value of(Atomic a) {
        Value v;
        v.is_nodes = false;
        v.atoms.push_back(std::move(a));
        return v;
    }
    static Value empty_atoms() {
        Value v;
        v.is_nodes = false;
        return v;
    }
    std::size_t size() const { return is_nodes ? nodes.size() : atoms.size(); }
    bool empty() const { return size() == 0; }
};

// --- the syntax tree ----------------------------------------------------------------------------

enum class Axis {
    child,
    descendant,
    descendant_or_self,
    self,
    parent,
    ancestor,
    ancestor_or_self,
    preceding,
    following,
    preceding_sibling,
    following_sibling,
    attribute,
};

bool reverse_axis(Axis axis) {
    return axis == Axis::parent || axis == Axis::ancestor || axis == Axis::ancestor_or_self ||
           axis == Axis::preceding || axis == Axis::preceding_sibling;
}

struct NodeTest {
    enum Kind { name, namespace_wildcard, any, node, text } kind = any;
    std::uint32_t slot = 0;  // for name
    std::string uri;         // for namespace_wildcard
};

enum class Function {
    not_,
    count,
    exists,
    empty,
    normalize_space,
    contains,
    concat,
    upper_case,
    lower_case,
    matches,
    distinct_values,
    string_length,
    substring,
    substring_before,
    substring_after,
    starts_with,
    ends_with,
    name,
    local_name,
    string,
    number,
    boolean,
    sum,
    round,
    true_,
    false_,
    position,
    last,
    translate,
    abs,
    floor,
    ceiling,
    replace,
    tokenize,
    string_join,
    string_to_codepoints,
    codepoints_to_string,
    reverse,
    xs_decimal,
    xs_integer,
    xs_double,
    xs_string,
    xs_date,
    xs_boolean,
    code_list,
    user,
};

struct Step {
    bool descendant_before = false;  // written after "//"
    Axis axis = Axis::child;
    NodeTest test;
    std::shared_ptr<const Expr> filter;  // a filter step such as upper-case(cbc:ID) instead
    std::vector<std::shared_ptr<const Expr>> predicates;
    bool positional = false;            // a predicate may depend on position or size
    bool name_only_predicates = false;  // every predicate depends on the element's name alone
    // The first predicate starts with "key = probe", key depending on the candidate node alone,
    // probe not on it: the candidates are then looked up by key in an index built per document.
    const Expr* key_side = nullptr;
    const Expr* probe_side = nullptr;
};

struct Expr {
    enum Kind {
        literal_string,
        literal_number,
        context_item,
        path,
        union_,
        or_,
        and_,
        compare,
        arith,
        negate,
        call,
        filter,
        variable,
        sequence,  // (a, b, …) and (): the operands in order
        range,
        if_,
        quantified,  // some / every $v in args[0] satisfies args[1]
        for_,        // for $v in args[0] return args[1]
        let_,        // let $v := args[0] return args[1]
        cast,
        castable,
        literal_integer,
        literal_decimal,
    } kind = literal_string;
    std::string text;  // literal, or the operator
    double number = 0;
    std::vector<std::shared_ptr<const Expr>> args;  // operands, arguments, filter primary
    // path
    enum Start { relative, root, root_descendant } start = relative;
    std::vector<Step> steps;
    // call
    Function function = Function::not_;
    std::shared_ptr<const std::regex> regex;  // matches() with a literal pattern
    // contains(' a b c ', concat(' ', X, ' ')) with a plain list: the list's words
    std::shared_ptr<const std::unordered_set<std::string>> word_list;
    // filter
    std::vector<std::shared_ptr<const Expr>> predicates;
    bool positional = false;
    // variable, quantified, for_, let_: the variable; cast, castable: the type
    std::uint32_t var = 0;
    bool every = false;
    SequenceType type = SequenceType::any;
    model::Decimal exact;  // literal_integer, literal_decimal
    // A path of plain name steps on the child axis (the first from the root's descendants when
    // the path starts with "//"), each step one or two names, the last maybe an attribute: most
    // of the rules test only whether such a path exists or how often, which needs no node lists.
    struct SimpleStep {
        std::uint32_t slots[2] = {0, 0};
        std::uint8_t count = 0;
        bool attribute = false;
    };
    bool simple = false;
    // The value depends on nothing but the document (an absolute path, a function of such), so
    // it is computed once per document however many nodes ask.
    bool context_free = false;
    // A predicate free of variables and position written in more than one place.
    bool shared = false;
    std::uint32_t shared_id = 0;
    std::vector<SimpleStep> simple_steps;
};

namespace {

template <typename Visit>
bool all_parts(const Expr& e, Visit visit) {
    for (const auto& a : e.args)
        if (!visit(*a)) return false;
    for (const auto& p : e.predicates)
        if (!visit(*p)) return false;
    for (const auto& st : e.steps) {
        if (st.filter && !visit(*st.filter)) return false;
        for (const auto& p : st.predicates)
            if (!visit(*p)) return false;
    }
    return true;
}

// Depends on the focus node and the document alone: no variables, no position or size, no
// table-defined function.
bool node_local(const Expr& e) {
    if (e.kind == Expr::variable || e.kind == Expr::quantified || e.kind == Expr::for_ || e.kind == Expr::let_)
        return false;
    if (e.kind == Expr::call &&
        (e.function == Function::position || e.function == Function::last || e.function == Function::user))
        return false;
    return all_parts(e, node_local);
}

// Does not depend on the focus (variables and absolute paths are fine).
bool focus_free(const Expr& e) {
    switch (e.kind) {
        case Expr::context_item:
            return false;
        case Expr::path:  // later steps and predicates have a focus of their own
            return e.start != Expr::relative ||
                   (!e.steps.empty() && e.steps.front().filter && focus_free(*e.steps.front().filter));
        case Expr::filter:
            return focus_free(*e.args[0]);
        case Expr::call:
            if (e.function == Function::user) return false;
            if (e.args.empty()) return e.function == Function::true_ || e.function == Function::false_;
            break;
        default:
            break;
    }
    return std::all_of(e.args.begin(), e.args.end(), [](const auto& a) { return focus_free(*a); });
}

void mark_key_predicates(Expr& e) {
    for (auto& st : e.steps) {
        if (st.filter || st.positional || st.predicates.empty()) continue;
        const Expr* first = st.predicates.front().get();
        while (first->kind == Expr::and_) first = first->args[0].get();
        if (first->kind != Expr::compare || first->text != "=") continue;
        for (int side = 0; side < 2; ++side) {
            const Expr& key = *first->args[side];
            const Expr& probe = *first->args[1 - side];
            if (node_local(key) && !focus_free(key) && focus_free(probe)) {
                st.key_side = &key;
                st.probe_side = &probe;
                break;
            }
        }
    }
    auto visit = [](const Expr& part) {
        mark_key_predicates(const_cast<Expr&>(part));  // still being built: nothing shares it yet
        return true;
    };
    all_parts(e, visit);
}

// --- tokens -----------------------------------------------------------------------------------

struct Token {
    enum Kind { end, name, string, numeric, symbol } kind = end;
    std::string text;
    double number = 0;
};

bool name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool name_char(char c) {
    return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            std::string text;
            std::size_t j = i + 1;
            for (;;) {
                if (j >= s.size()) throw std::invalid_argument("unterminated string literal");
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += s[j++];
            }
            out.push_back({Token::string, std::move(text), 0});
            i = j + 1;
            continue;
        }
        if ((c >= '0' && c <= '9') || (c == '.' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9')) {
            std::size_t j = i;
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) ++j;
            Token t{Token::numeric, std::string(s.substr(i, j - i)), 0};
            if (t.text.find('.') != t.text.rfind('.')) throw std::invalid_argument("bad number " + t.text);
            t.number = std::stod(t.text);
            out.push_back(std::move(t));
            i = j;
            continue;
        }
        if (name_start(c)) {
            std::size_t j = i;
            while (j < s.size() && name_char(s[j])) ++j;
            // prefix:local or prefix:* (but not axis::)
            if (j + 1 < s.size() && s[j] == ':' && s[j + 1] != ':') {
                if (s[j + 1] == '*') {
                    j += 2;
                } else if (name_start(s[j + 1])) {
                    j += 1;
                    while (j < s.size() && name_char(s[j])) ++j;
                }
            }
            out.push_back({Token::name, std::string(s.substr(i, j - i)), 0});
            i = j;
            continue;
        }
        static const char* const two[] = {"//", "::", "!=", "<=", ">=", "..", ":="};
        bool matched = false;
        for (const char* t : two) {
            if (s.substr(i, 2) == t) {
                out.push_back({Token::symbol, t, 0});
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (std::string_view("/()[]@,|=<>+-*.$?").find(c) != std::string_view::npos) {
            out.push_back({Token::symbol, std::string(1, c), 0});
            ++i;
            continue;
        }
        throw std::invalid_argument(std::string("unexpected character '") + c + "'");
    }
    out.push_back({Token::end, {}, 0});
    return out;
}

// --- parser -------------------------------------------------------------------------------------

Function function_named(const std::string& name, std::size_t arity) {
    static const std::pair<const char*, Function> table[] = {
        {"not", Function::not_},
        {"count", Function::count},
        {"exists", Function::exists},
        {"empty", Function::empty},
        {"normalize-space", Function::normalize_space},
        {"contains", Function::contains},
        {"concat", Function::concat},
        {"upper-case", Function::upper_case},
        {"lower-case", Function::lower_case},
        {"matches", Function::matches},
        {"distinct-values", Function::distinct_values},
        {"string-length", Function::string_length},
        {"substring", Function::substring},
        {"substring-before", Function::substring_before},
        {"substring-after", Function::substring_after},
        {"starts-with", Function::starts_with},
        {"ends-with", Function::ends_with},
        {"name", Function::name},
        {"local-name", Function::local_name},
        {"string", Function::string},
        {"number", Function::number},
        {"boolean", Function::boolean},
        {"sum", Function::sum},
        {"round", Function::round},
        {"true", Function::true_},
        {"false", Function::false_},
        {"position", Function::position},
        {"last", Function::last},
        {"translate", Function::translate},
        {"abs", Function::abs},
        {"floor", Function::floor},
        {"ceiling", Function::ceiling},
        {"replace", Function::replace},
        {"tokenize", Function::tokenize},
        {"string-join", Function::string_join},
        {"string-to-codepoints", Function::string_to_codepoints},
        {"codepoints-to-string", Function::codepoints_to_string},
        {"reverse", Function::reverse},
        {"xs:decimal", Function::xs_decimal},
        {"xs:integer", Function::xs_integer},
        {"xs:double", Function::xs_double},
        {"xs:string", Function::xs_string},
        {"xs:date", Function::xs_date},
        {"xs:boolean", Function::xs_boolean},
        {"code-list", Function::code_list},
    };
    for (const auto& [n, f] : table) {
        if (name == n) {
            (void)arity;
            return f;
        }
    }
    // A prefixed name outside fn: and xs: is a function the table defines.
    const auto colon = name.find(':');
    if (colon != std::string::npos && name.compare(0, colon, "xs") != 0) return Function::user;
    throw std::invalid_argument("unsupported function " + name + "()");
}

bool calls_position(const Expr& e) {
    if (e.kind == Expr::call && (e.function == Function::position || e.function == Function::last)) return true;
    for (const auto& a : e.args) {
        if (a && calls_position(*a)) return true;
    }
    return false;
}

// Whether a predicate may select by position: a number, or a use of position() / last().
bool uses_position(const Expr& e) {
    if (e.kind == Expr::literal_number || e.kind == Expr::literal_integer || e.kind == Expr::literal_decimal ||
        e.kind == Expr::arith || e.kind == Expr::negate || e.kind == Expr::variable || e.kind == Expr::if_)
        return true;
    if (e.kind == Expr::call) {
        switch (e.function) {
            case Function::count:
            case Function::sum:
            case Function::number:
            case Function::round:
            case Function::string_length:
            case Function::abs:
            case Function::floor:
            case Function::ceiling:
            case Function::xs_decimal:
            case Function::xs_integer:
            case Function::xs_double:
            case Function::user:
                return true;
            default:
                break;
        }
    }
    return calls_position(e);
}

// Depends on nothing but the context element's name: literals, name() and local-name() of the
// context, self:: name tests, and the string functions and connectives over these.
bool name_only(const Expr& e) {
    switch (e.kind) {
        case Expr::literal_string:
        case Expr::literal_number:
        case Expr::literal_integer:
        case Expr::literal_decimal:
            return true;
        case Expr::and_:
        case Expr::or_:
        case Expr::compare:
            return name_only(*e.args[0]) && name_only(*e.args[1]);
        case Expr::path:
            return e.start == Expr::relative && e.steps.size() == 1 && !e.steps[0].filter &&
                   e.steps[0].axis == Axis::self && e.steps[0].predicates.empty();
        case Expr::call:
            switch (e.function) {
                case Function::name:
                case Function::local_name:
                    return e.args.empty();
                case Function::not_:
                case Function::ends_with:
                case Function::starts_with:
                case Function::contains:
                case Function::concat:
                case Function::boolean:
                case Function::true_:
                case Function::false_:
                    for (const auto& a : e.args) {
                        if (!name_only(*a)) return false;
                    }
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

class Parser {
public:
    Parser(std::string_view text, NameTable& names) : tokens_(tokenize(text)), names_(names) {}

    std::shared_ptr<const Expr> parse() {
        auto e = parse_expr();
        if (peek().kind != Token::end) throw std::invalid_argument("unexpected '" + peek().text + "'");
        mark_context_free(const_cast<Expr&>(*e));
        return e;
    }

    struct Dependence {
        bool context = false;             // on the focus
        std::vector<std::uint32_t> free;  // on variables bound outside the expression
    };

    // Bottom-up: which expressions depend on the focus or on variables from outside. Our own
    // nodes, just built.
    static Dependence mark_context_free(Expr& e) {
        Dependence d;
        const auto add = [&](const std::shared_ptr<const Expr>& child, bool counts_context) {
            if (!child) return;
            Dependence c = mark_context_free(const_cast<Expr&>(*child));
            d.free.insert(d.free.end(), c.free.begin(), c.free.end());
            if (counts_context) d.context = d.context || c.context;
        };
        switch (e.kind) {
            case Expr::context_item:
                d.context = true;
                break;
            case Expr::variable:
                d.free.push_back(e.var);
                break;
            case Expr::quantified:
            case Expr::for_:
            case Expr::let_: {
                // args[0] the domain, args[1] the body (or the next binding), which sees e.var.
                add(e.args[0], true);
                Dependence body = mark_context_free(const_cast<Expr&>(*e.args[1]));
                std::erase(body.free, e.var);
                d.free.insert(d.free.end(), body.free.begin(), body.free.end());
                d.context = d.context || body.context;
                break;
            }
            case Expr::path:
                // "$v/a" reads the focus only through its first filter step, added below.
                d.context = e.start == Expr::relative && !(!e.steps.empty() && e.steps.front().filter);
                for (std::size_t k = 0; k < e.steps.size(); ++k) {
                    // A first filter step of a relative path reads the focus; everything else
                    // reads the nodes the path reached.
                    add(e.steps[k].filter, k == 0 && e.start == Expr::relative);
                    for (const auto& p : e.steps[k].predicates) add(p, false);
                }
                break;
            case Expr::filter:
                add(e.args[0], true);
                for (const auto& p : e.predicates) add(p, false);
                break;
            case Expr::call:
                for (const auto& a : e.args) add(a, true);
                switch (e.function) {
                    case Function::position:
                    case Function::last:
                    case Function::user:
                        d.context = true;
                        break;
                    case Function::name:
                    case Function::local_name:
                    case Function::normalize_space:
                    case Function::string:
                    case Function::string_length:
                    case Function::number:
                        d.context = d.context || e.args.empty();
                        break;
                    default:
                        break;
                }
                break;
            default:
                for (const auto& a : e.args) add(a, true);
                break;
        }
        const bool worth_caching = e.kind == Expr::path || e.kind == Expr::call || e.kind == Expr::compare ||
                                   e.kind == Expr::union_ || e.kind == Expr::filter || e.kind == Expr::arith ||
                                   e.kind == Expr::and_ || e.kind == Expr::or_ || e.kind == Expr::quantified ||
                                   e.kind == Expr::for_ || e.kind == Expr::let_ || e.kind == Expr::if_;
        e.context_free = worth_caching && !d.context && d.free.empty();
        return d;
    }

private:
    const Token& peek(std::size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    bool is_symbol(std::string_view s, std::size_t ahead = 0) const {
        return peek(ahead).kind == Token::symbol && peek(ahead).text == s;
    }
    bool is_keyword(std::string_view s) const { return peek().kind == Token::name && peek().text == s; }
    void expect(std::string_view s) {
        if (!is_symbol(s)) throw std::invalid_argument("expected '" + std::string(s) + "'");
        ++pos_;
    }

    static std::shared_ptr<Expr> binary(Expr::Kind kind, std::string op, std::shared_ptr<const Expr> a,
                                        std::shared_ptr<const Expr> b) {
        auto e = std::make_shared<Expr>();
        e->kind = kind;
        e->text = std::move(op);
        e->args = {std::move(a), std::move(b)};
        return e;
    }

    // Expr: ExprSingle ("," ExprSingle)*
    std::shared_ptr<const Expr> parse_expr() {
        auto first = parse_single();
        if (!is_symbol(",")) return first;
        auto e = std::make_shared<Expr>();
        e->kind = Expr::sequence;
        e->args.push_back(std::move(first));
        while (is_symbol(",")) {
            ++pos_;
            e->args.push_back(parse_single());
        }
        return e;
    }

    bool keyword_then_variable(std::string_view word) const { return is_keyword(word) && is_symbol("$", 1); }

    std::uint32_t parse_variable_name() {
        expect("$");
        if (peek().kind != Token::name) throw std::invalid_argument("expected a variable name");
        std::string name = peek().text;
        ++pos_;
        return names_.variable(name);
    }

    void expect_keyword(std::string_view word) {
        if (!is_keyword(word)) throw std::invalid_argument("expected '" + std::string(word) + "'");
        ++pos_;
    }

    // ExprSingle: for, let, some, every, if, or an OrExpr. Several bindings nest.
    std::shared_ptr<const Expr> parse_single() {
        if (keyword_then_variable("for") || keyword_then_variable("some") || keyword_then_variable("every") ||
            keyword_then_variable("let")) {
            const std::string word = peek().text;
            ++pos_;
            return parse_bindings(word);
        }
        if (is_keyword("if") && is_symbol("(", 1)) {
            ++pos_;
            expect("(");
            auto e = std::make_shared<Expr>();
            e->kind = Expr::if_;
            e->args.push_back(parse_expr());
            expect(")");
            expect_keyword("then");
            e->args.push_back(parse_single());
            expect_keyword("else");
            e->args.push_back(parse_single());
            return e;
        }
        return parse_or();
    }

    std::shared_ptr<const Expr> parse_bindings(const std::string& word) {
        auto e = std::make_shared<Expr>();
        e->kind = word == "for" ? Expr::for_ : word == "let" ? Expr::let_ : Expr::quantified;
        e->every = word == "every";
        e->var = parse_variable_name();
        if (word == "let") {
            expect(":=");
        } else {
            expect_keyword("in");
        }
        e->args.push_back(parse_single());
        if (is_symbol(",")) {
            ++pos_;
            if (!is_symbol("$")) throw std::invalid_argument("expected a binding");
            e->args.push_back(parse_bindings(word));
            return e;
        }
        expect_keyword(word == "for" || word == "let" ? "return" : "satisfies");
        e->args.push_back(parse_single());
        return e;
    }

    std::shared_ptr<const Expr> parse_or() {
        auto left = parse_and();
        while (is_keyword("or")) {
            ++pos_;
            left = binary(Expr::or_, "or", left, parse_and());
        }
        return left;
    }
    std::shared_ptr<const Expr> parse_and() {
        auto left = parse_comparison();
        while (is_keyword("and")) {
            ++pos_;
            left = binary(Expr::and_, "and", left, parse_comparison());
        }
        return left;
    }
    std::shared_ptr<const Expr> parse_comparison() {
        auto left = parse_range();
        static const char* const ops[] = {"=", "!=", "<=", ">=", "<", ">"};
        for (const char* op : ops) {
            if (is_symbol(op)) {
                ++pos_;
                return binary(Expr::compare, op, left, parse_range());
            }
        }
        static const std::pair<const char*, const char*> value_ops[] = {{"eq", "="},  {"ne", "!="}, {"le", "<="},
                                                                        {"ge", ">="}, {"lt", "<"},  {"gt", ">"}};
        for (const auto& [word, op] : value_ops) {
            if (is_keyword(word)) {
                ++pos_;
                return binary(Expr::compare, op, left, parse_range());
            }
        }
        return left;
    }
    std::shared_ptr<const Expr> parse_range() {
        auto left = parse_additive();
        if (is_keyword("to")) {
            ++pos_;
            return binary(Expr::range, "to", left, parse_additive());
        }
        return left;
    }
    std::shared_ptr<const Expr> parse_additive() {
        auto left = parse_multiplicative();
        while (is_symbol("+") || is_symbol("-")) {
            std::string op = peek().text;
            ++pos_;
            left = binary(Expr::arith, op, left, parse_multiplicative());
        }
        return left;
    }
    std::shared_ptr<const Expr> parse_multiplicative() {
        auto left = parse_union();
        for (;;) {
            if (is_symbol("*")) {
                ++pos_;
                left = binary(Expr::arith, "*", left, parse_union());
            } else if (is_keyword("div") || is_keyword("mod") || is_keyword("idiv")) {
                std::string op = peek().text;
                ++pos_;
                left = binary(Expr::arith, op, left, parse_union());
            } else {
                return left;
            }
        }
    }
    std::shared_ptr<const Expr> parse_union() {
        auto left = parse_castable();
        while (is_symbol("|") || is_keyword("union")) {
            ++pos_;
            left = binary(Expr::union_, "|", left, parse_castable());
        }
        return left;
    }
    SequenceType parse_single_type() {
        if (peek().kind != Token::name) throw std::invalid_argument("expected a type");
        const SequenceType type = sequence_type(peek().text);
        if (type == SequenceType::any) throw std::invalid_argument("unsupported type " + peek().text);
        ++pos_;
        if (is_symbol("?")) ++pos_;
        return type;
    }
    std::shared_ptr<const Expr> parse_castable() { return parse_type_test("castable", Expr::castable, parse_cast()); }
    std::shared_ptr<const Expr> parse_cast() { return parse_type_test("cast", Expr::cast, parse_unary()); }
    // "OPERAND cast as TYPE" and "OPERAND castable as TYPE" share their shape.
    std::shared_ptr<const Expr> parse_type_test(const char* keyword, Expr::Kind kind,
                                                std::shared_ptr<const Expr> operand) {
        if (is_keyword(keyword) && peek(1).kind == Token::name && peek(1).text == "as") {
            pos_ += 2;
            auto e = std::make_shared<Expr>();
            e->kind = kind;
            e->args = {operand};
            e->type = parse_single_type();
            return e;
        }
        return operand;
    }
    std::shared_ptr<const Expr> parse_unary() {
        if (is_symbol("-")) {
            ++pos_;
            auto e = std::make_shared<Expr>();
            e->kind = Expr::negate;
            e->args = {parse_unary()};
            return e;
        }
        if (is_symbol("+")) {
            ++pos_;
            return parse_unary();
        }
        return parse_path();
    }

    std::shared_ptr<const Expr> parse_path() {
        auto e = std::make_shared<Expr>();
        e->kind = Expr::path;
        bool need_step = true;
        if (is_symbol("/")) {
            ++pos_;
            e->start = Expr::root;
            need_step = starts_step();
        } else if (is_symbol("//")) {
            ++pos_;
            e->start = Expr::root_descendant;
        }
        bool descendant = e->start == Expr::root_descendant;
        if (need_step) {
            // A primary expression standing alone is returned as it is.
            if (e->start == Expr::relative && !starts_axis_step()) {
                auto primary = parse_filter();
                if (!is_symbol("/") && !is_symbol("//")) return primary;
                Step s;
                s.filter = primary;
                e->steps.push_back(std::move(s));
            } else {
                e->steps.push_back(parse_step(descendant));
            }
            while (is_symbol("/") || is_symbol("//")) {
                descendant = is_symbol("//");
                ++pos_;
                e->steps.push_back(parse_step(descendant));
            }
        }
        mark_simple(*e);
        return e;
    }

    // Single-step relative child paths of one name: the pieces of "(a|b)".
    static bool single_name_step(const Expr& p, std::uint32_t& slot) {
        if (p.kind != Expr::path || p.start != Expr::relative || p.steps.size() != 1) return false;
        const Step& s = p.steps[0];
        if (s.filter || s.descendant_before || s.axis != Axis::child || s.test.kind != NodeTest::name ||
            !s.predicates.empty()) {
            return false;
        }
        slot = s.test.slot;
        return true;
    }

    static void mark_simple(Expr& e) {
        if (e.steps.empty()) return;
        std::vector<Expr::SimpleStep> steps;
        for (std::size_t k = 0; k < e.steps.size(); ++k) {
            const Step& s = e.steps[k];
            Expr::SimpleStep simple;
            if (s.descendant_before && !(k == 0 && e.start == Expr::root_descendant)) return;
            if (!s.predicates.empty()) return;
            if (s.filter) {
                const Expr& f = *s.filter;
                std::uint32_t a = 0, b = 0;
                if (k != 0 || e.start != Expr::relative || f.kind != Expr::union_ || !single_name_step(*f.args[0], a) ||
                    !single_name_step(*f.args[1], b)) {
                    return;
                }
                simple.slots[0] = a;
                simple.slots[1] = b;
                simple.count = 2;
            } else {
                if (s.test.kind != NodeTest::name) return;
                if (s.axis == Axis::attribute) {
                    if (k + 1 != e.steps.size()) return;
                    simple.attribute = true;
                } else if (s.axis != Axis::child) {
                    return;
                }
                simple.slots[0] = s.test.slot;
                simple.count = 1;
            }
            steps.push_back(simple);
        }
        e.simple = true;
        e.simple_steps = std::move(steps);
    }

    bool starts_axis_step() const {
        const Token& t = peek();
        if (t.kind == Token::symbol) return t.text == "@" || t.text == ".." || t.text == "*";
        if (t.kind != Token::name) return false;
        if (is_symbol("::", 1)) return true;
        if (is_symbol("(", 1)) return t.text == "node" || t.text == "text";
        return true;
    }
    bool starts_step() const {
        const Token& t = peek();
        if (t.kind == Token::name || t.kind == Token::string || t.kind == Token::numeric) return true;
        return t.kind == Token::symbol &&
               (t.text == "@" || t.text == ".." || t.text == "*" || t.text == "." || t.text == "(");
    }

    Step parse_step(bool descendant_before) {
        Step s;
        s.descendant_before = descendant_before;
        if (!starts_axis_step()) {
            s.filter = parse_filter();
            return s;
        }
        if (is_symbol("..")) {
            ++pos_;
            s.axis = Axis::parent;
            s.test.kind = NodeTest::node;
            return s;
        }
        if (is_symbol("@")) {
            ++pos_;
            s.axis = Axis::attribute;
        } else if (peek().kind == Token::name && is_symbol("::", 1)) {
            static const std::pair<const char*, Axis> axes[] = {{"child", Axis::child},
                                                                {"descendant", Axis::descendant},
                                                                {"descendant-or-self", Axis::descendant_or_self},
                                                                {"self", Axis::self},
                                                                {"parent", Axis::parent},
                                                                {"ancestor", Axis::ancestor},
                                                                {"ancestor-or-self", Axis::ancestor_or_self},
                                                                {"preceding", Axis::preceding},
                                                                {"following", Axis::following},
                                                                {"preceding-sibling", Axis::preceding_sibling},
                                                                {"following-sibling", Axis::following_sibling},
                                                                {"attribute", Axis::attribute}};
            bool found = false;
            for (const auto& [n, a] : axes) {
                if (peek().text == n) {
                    s.axis = a;
                    found = true;
                }
            }
            if (!found) throw std::invalid_argument("unsupported axis " + peek().text);
            pos_ += 2;
        }
        if (is_symbol("*")) {
            ++pos_;
            s.test.kind = NodeTest::any;
        } else if (peek().kind == Token::name) {
            std::string n = peek().text;
            ++pos_;
            if ((n == "node" || n == "text") && is_symbol("(")) {
                expect("(");
                expect(")");
                s.test.kind = n == "node" ? NodeTest::node : NodeTest::text;
            } else if (n.size() > 2 && n.ends_with(":*")) {
                s.test.kind = NodeTest::namespace_wildcard;
                s.test.uri = names_.namespace_of(n.substr(0, n.size() - 2));
            } else {
                s.test.kind = NodeTest::name;
                s.test.slot = names_.slot(names_.resolve(n));
            }
        } else {
            throw std::invalid_argument("expected a node test");
        }
        parse_predicates(s.predicates, s.positional);
        s.name_only_predicates = !s.predicates.empty() && !s.positional;
        for (const auto& p : s.predicates) s.name_only_predicates = s.name_only_predicates && name_only(*p);
        return s;
    }

    void parse_predicates(std::vector<std::shared_ptr<const Expr>>& into, bool& positional) {
        while (is_symbol("[")) {
            ++pos_;
            const std::size_t begin = pos_;
            auto p = parse_expr();
            if (!names_.lenient() && node_local(*p)) {
                // The same predicate recurs across rules and asserts: shared, its truth at a
                // node is kept for the document (see predicate_holds).
                std::string key;
                for (std::size_t i = begin; i < pos_; ++i) {
                    key += static_cast<char>('0' + tokens_[i].kind);
                    key += std::to_string(tokens_[i].text.size());
                    key += ':';
                    key += tokens_[i].text;
                }
                bool existed = false;
                p = names_.intern_predicate(key, std::move(p), existed);
                if (existed && !p->shared) {
                    auto& shared = const_cast<Expr&>(*p);  // still being built
                    shared.shared = true;
                    shared.shared_id = names_.next_shared_predicate();
                }
            }
            expect("]");
            if (uses_position(*p)) positional = true;
            into.push_back(std::move(p));
        }
    }

    std::shared_ptr<const Expr> parse_filter() {
        auto primary = parse_primary();
        if (!is_symbol("[")) return primary;
        auto e = std::make_shared<Expr>();
        e->kind = Expr::filter;
        e->args = {primary};
        parse_predicates(e->predicates, e->positional);
        return e;
    }

    std::shared_ptr<const Expr> parse_primary() {
        auto e = std::make_shared<Expr>();
        const Token& t = peek();
        if (t.kind == Token::string) {
            e->kind = Expr::literal_string;
            e->text = t.text;
            ++pos_;
            return e;
        }
        if (t.kind == Token::numeric) {
            // 1 is an xs:integer, 1.5 an xs:decimal, as XPath 2.0 types its literals.
            e->kind = t.text.find('.') == std::string::npos ? Expr::literal_integer : Expr::literal_decimal;
            e->number = t.number;
            e->exact = model::Decimal::parse(t.text);
            ++pos_;
            return e;
        }
        if (is_symbol("$")) {
            e->kind = Expr::variable;
            e->var = parse_variable_name();
            return e;
        }
        if (is_symbol(".")) {
            ++pos_;
            e->kind = Expr::context_item;
            return e;
        }
        if (is_symbol("(")) {
            ++pos_;
            if (is_symbol(")")) {
                ++pos_;
                e->kind = Expr::sequence;
                return e;
            }
            auto inner = parse_expr();
            expect(")");
            return inner;
        }
        if (t.kind == Token::name && is_symbol("(", 1)) {
            std::string name = t.text;
            if (name.starts_with("fn:")) name = name.substr(3);
            pos_ += 2;
            e->kind = Expr::call;
            if (!is_symbol(")")) {
                e->args.push_back(parse_single());
                while (is_symbol(",")) {
                    ++pos_;
                    e->args.push_back(parse_single());
                }
            }
            expect(")");
            e->function = function_named(name, e->args.size());
            if (e->function == Function::user) e->text = name;
            optimise_call(*e);
            return e;
        }
        throw std::invalid_argument("unexpected '" + t.text + "'");
    }

    static void optimise_call(Expr& e) {
        if (e.function == Function::code_list) {
            if (e.args.size() != 2 || e.args[1]->kind != Expr::literal_string)
                throw std::invalid_argument("code-list() takes a value and a literal list");
            auto words = std::make_shared<std::unordered_set<std::string>>();
            const std::string& list = e.args[1]->text;
            std::size_t i = 0;
            while (i < list.size()) {
                std::size_t j = list.find(' ', i);
                if (j == std::string::npos) j = list.size();
                if (j > i) words->insert(list.substr(i, j - i));
                i = j + 1;
            }
            e.word_list = std::move(words);
            return;
        }
        if (e.function == Function::matches && e.args.size() == 2 && e.args[1]->kind == Expr::literal_string) {
            if (e.args[1]->text.find("\\p{") != std::string::npos || e.args[1]->text.find("\\i") != std::string::npos ||
                e.args[1]->text.find("\\c") != std::string::npos) {
                throw std::invalid_argument("unsupported regular expression " + e.args[1]->text);
            }
            e.regex = std::make_shared<const std::regex>(e.args[1]->text, std::regex::ECMAScript);
        }
        // contains(' A B C ', concat(' ', X, ' ')): the official form of "X is in the list".
        if (e.function == Function::contains && e.args.size() == 2 && e.args[0]->kind == Expr::literal_string &&
            e.args[1]->kind == Expr::call && e.args[1]->function == Function::concat && e.args[1]->args.size() == 3 &&
            e.args[1]->args[0]->kind == Expr::literal_string && e.args[1]->args[0]->text == " " &&
            e.args[1]->args[2]->kind == Expr::literal_string && e.args[1]->args[2]->text == " ") {
            const std::string& list = e.args[0]->text;
            if (list.size() >= 2 && list.front() == ' ' && list.back() == ' ' && list.find("  ") == std::string::npos &&
                list.find_first_of("\t\r\n") == std::string::npos) {
                auto words = std::make_shared<std::unordered_set<std::string>>();
                std::size_t i = 0;
                while (i < list.size()) {
                    std::size_t j = list.find(' ', i);
                    if (j == std::string::npos) j = list.size();
                    if (j > i) words->insert(list.substr(i, j - i));
                    i = j + 1;
                }
                e.word_list = std::move(words);
            }
        }
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    NameTable& names_;
};

// --- evaluation -----------------------------------------------------------------------------------

struct Focus {
    NodeRef node;
    std::size_t position = 1;
    std::size_t size = 1;
    const Atomic* item = nullptr;  // the context item when it is an atomic value
};

// A variable bound by for / some / every / let or a function's parameter.
struct Frame {
    std::uint32_t variable;
    const Value* value;
    const Frame* parent;
};

bool numeric_literal(const Expr& e) {
    return e.kind == Expr::literal_number || e.kind == Expr::literal_integer || e.kind == Expr::literal_decimal;
}

// xs:date's lexical form: YYYY-MM-DD with an optional time zone, a day the calendar has.
bool valid_date(std::string_view s, std::string& out) {
    s = std::string_view(s);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    if (s.size() < 10) return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    if (s[4] != '-' || s[7] != '-') return false;
    std::string_view zone = s.substr(10);
    if (!(zone.empty() || zone == "Z" ||
          (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':' &&
           std::isdigit(static_cast<unsigned char>(zone[1])) && std::isdigit(static_cast<unsigned char>(zone[2])) &&
           std::isdigit(static_cast<unsigned char>(zone[4])) && std::isdigit(static_cast<unsigned char>(zone[5])))))
        return false;
    const int year = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
    const int month = (s[5] - '0') * 10 + (s[6] - '0');
    const int day = (s[8] - '0') * 10 + (s[9] - '0');
    if (month < 1 || month > 12 || day < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int limit = days[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > limit) return false;
    out = std::string(s.substr(0, 10));
    return true;
}

bool integer_lexical(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A double as the decimal it is exactly (0.1e0 → 0.1000000000000000055511151231257827…), as the
// reference processor casts it; not a number for NaN and INF.
model::Decimal decimal_of_double(double d) {
    if (std::isnan(d) || std::isinf(d)) return {};
    // Every double has a finite decimal expansion: at most 1074 fraction digits, 309 whole ones.
    std::string buf(1400, '\0');
    auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::fixed, 1074);
    if (ec != std::errc()) return {};
    buf.resize(static_cast<std::size_t>(ptr - buf.data()));
    if (buf.find('.') != std::string::npos) {
        while (buf.back() == '0') buf.pop_back();
        if (buf.back() == '.') buf.pop_back();
    }
    return model::Decimal::parse(buf);
}

std::string to_utf8(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::vector<std::uint32_t> code_points(std::string_view s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Guards the recursion of table-defined functions (a hostile value must not exhaust the stack).
constexpr int MAX_CALL_DEPTH = 64;

std::uint64_t order_key(NodeRef n) {
    if (n.is_document()) return 0;
    return (static_cast<std::uint64_t>(n.index) + 1) << 24 | static_cast<std::uint32_t>(n.attribute + 1);
}

void sort_unique(std::vector<NodeRef>& nodes) {
    std::sort(nodes.begin(), nodes.end(), [](NodeRef a, NodeRef b) { return order_key(a) < order_key(b); });
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}

std::string_view trim_xml(std::string_view s) {
    std::size_t b = 0, e = s.size();
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (b < e && ws(s[b])) ++b;
    while (e > b && ws(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string normalize(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool space = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
        } else {
            if (space) out += ' ';
            space = false;
            out += c;
        }
    }
    return out;
}

double parse_double(std::string_view text) {
    std::string_view s = trim_xml(text);
    if (s == "INF" || s == "+INF") return HUGE_VAL;
    if (s == "-INF") return -HUGE_VAL;
    if (s.empty() || s == "NaN") return std::nan("");
    if (s.front() == '+') s.remove_prefix(1);
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nan("");
    }
    double d = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nan("");
    return d;
}

std::string number_to_string(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
    if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d);
    (void)ec;
    return std::string(buf, ptr);
}

// XPath's upper-case / lower-case on UTF-8: ASCII and the Latin-1 letters, which is every letter
// the rules compare.
std::string change_case(std::string_view s, bool upper) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            if (upper && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
            if (!upper && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            unsigned char d = static_cast<unsigned char>(out[i + 1]);
            if (upper && d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
            if (!upper && d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}

std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

class Evaluator {
public:
    explicit Evaluator(const Document& doc, const Scope* scope = nullptr)
        : doc_(doc), tree_(doc.tree()), scope_(scope) {}

    const Document& document() const { return doc_; }

    Value eval(const Expr& e, const Focus& f) const {
        if (e.context_free) {
            if (const Value* cached = doc_.cached_value(&e)) {
                error_ = error_ || doc_.cached_failed(&e);
                return *cached;
            }
            const bool before = error_;
            error_ = false;
            Value v = eval_uncached(e, f);
            doc_.cache_value(&e, v, error_);
            error_ = error_ || before;
            return v;
        }
        return eval_uncached(e, f);
    }

    Value eval_uncached(const Expr& e, const Focus& f) const {
        switch (e.kind) {
            case Expr::literal_string:
                return Value::of(Atomic::of_string(e.text));
            case Expr::literal_number:
                return Value::of(Atomic::of_number(e.number));
            case Expr::literal_integer:
                return Value::of(Atomic::of_decimal(e.exact, true));
            case Expr::literal_decimal:
                return Value::of(Atomic::of_decimal(e.exact));
            case Expr::context_item: {
                if (f.item) return Value::of(*f.item);
                Value v;
                v.nodes.push_back(f.node);
                return v;
            }
            case Expr::variable: {
                const Value* v = lookup(e.var);
                return v ? *v : Value::empty_atoms();
            }
            case Expr::sequence: {
                std::vector<Value> parts;
                bool all_nodes = true;
                for (const auto& a : e.args) {
                    parts.push_back(eval(*a, f));
                    all_nodes = all_nodes && (parts.back().is_nodes || parts.back().empty());
                }
                Value out = all_nodes ? Value() : Value::empty_atoms();
                for (auto& part : parts) {
                    if (all_nodes) {
                        out.nodes.insert(out.nodes.end(), part.nodes.begin(), part.nodes.end());
                    } else {
                        for (auto& a : atomize(part)) out.atoms.push_back(std::move(a));
                    }
                }
                return out;
            }
            case Expr::range: {
                const Value a = eval(*e.args[0], f), b = eval(*e.args[1], f);
                if (a.empty() || b.empty()) return Value::empty_atoms();
                const double from = std::floor(to_number(first_atom(a))), to = std::floor(to_number(first_atom(b)));
                Value out = Value::empty_atoms();
                if (std::isnan(from) || std::isnan(to)) return out;
                for (double i = from; i <= to && out.atoms.size() < 100000; i += 1)
                    out.atoms.push_back(Atomic::of_integer(static_cast<std::int64_t>(i)));
                return out;
            }
            case Expr::if_:
                return holds(*e.args[0], f) ? eval(*e.args[1], f) : eval(*e.args[2], f);
            case Expr::quantified:
                return Value::of(Atomic::of_boolean(holds(e, f)));
            case Expr::for_: {
                const Value domain = eval(*e.args[0], f);
                std::vector<Value> parts;
                bool all_nodes = true;
                for_each_item(domain, [&](const Value& item) {
                    const Frame frame{e.var, &item, frame_};
                    const Frame* saved = frame_;
                    frame_ = &frame;
                    parts.push_back(eval(*e.args[1], f));
                    frame_ = saved;
                    all_nodes = all_nodes && (parts.back().is_nodes || parts.back().empty());
                    return true;
                });
                Value out = all_nodes ? Value() : Value::empty_atoms();
                for (auto& part : parts) {
                    if (all_nodes) {
                        out.nodes.insert(out.nodes.end(), part.nodes.begin(), part.nodes.end());
                    } else {
                        for (auto& a : atomize(part)) out.atoms.push_back(std::move(a));
                    }
                }
                if (all_nodes) sort_unique(out.nodes);
                return out;
            }
            case Expr::let_: {
                const Value bound = eval(*e.args[0], f);
                const Frame frame{e.var, &bound, frame_};
                const Frame* saved = frame_;
                frame_ = &frame;
                Value out = eval(*e.args[1], f);
                frame_ = saved;
                return out;
            }
            case Expr::cast: {
                const Value v = eval(*e.args[0], f);
                if (v.empty()) return Value::empty_atoms();
                auto a = cast_to(first_atom(v), e.type);
                return a ? Value::of(std::move(*a)) : Value::empty_atoms();
            }
            case Expr::castable: {
                const Value v = eval(*e.args[0], f);
                if (v.size() != 1) return Value::of(Atomic::of_boolean(false));
                return Value::of(Atomic::of_boolean(cast_to(first_atom(v), e.type).has_value()));
            }
            case Expr::path:
                return eval_path(e, f);
            case Expr::union_: {
                Value a = eval(*e.args[0], f);
                Value b = eval(*e.args[1], f);
                a.nodes.insert(a.nodes.end(), b.nodes.begin(), b.nodes.end());
                sort_unique(a.nodes);
                return a;
            }
            case Expr::or_:
                return Value::of(Atomic::of_boolean(holds(*e.args[0], f) || holds(*e.args[1], f)));
            case Expr::and_:
                return Value::of(Atomic::of_boolean(holds(*e.args[0], f) && holds(*e.args[1], f)));
            case Expr::compare:
                return Value::of(Atomic::of_boolean(compare(eval(*e.args[0], f), eval(*e.args[1], f), e.text)));
            case Expr::arith:
                return arith(e, f);
            case Expr::negate: {
                Value v = eval(*e.args[0], f);
                if (v.empty()) return Value::empty_atoms();
                return Value::of(Atomic::of_number(-to_number(first_atom(v))));
            }
            case Expr::call:
                return call(e, f);
            case Expr::filter: {
                Value v = eval(*e.args[0], f);
                return apply_predicates(std::move(v), e.predicates);
            }
        }
        return Value::empty_atoms();
    }

    // The effective boolean value, without building values for the common shapes.
    bool holds(const Expr& e, const Focus& f) const {
        if (e.context_free) {
            if (const int cached = doc_.cached_truth(&e); cached >= 0) {
                error_ = error_ || doc_.cached_failed(&e);
                return cached == 1;
            }
            const bool before = error_;
            error_ = false;
            const bool truth = holds_uncached(e, f);
            doc_.cache_truth(&e, truth, error_);
            error_ = error_ || before;
            return truth;
        }
        return holds_uncached(e, f);
    }

    bool holds_uncached(const Expr& e, const Focus& f) const {
        if (e.simple) return simple_count(e, f.node, 1) > 0;
        if (e.kind == Expr::path && e.start == Expr::relative && e.steps.size() == 1 && !e.steps[0].filter &&
            e.steps[0].axis == Axis::child && e.steps[0].test.kind == NodeTest::any && e.steps[0].predicates.empty() &&
            !e.steps[0].descendant_before) {
            // "*": whether the node has an element child.
            if (f.item || f.node.is_attribute()) return false;
            if (f.node.is_document()) return tree_.element_count() > 0;
            return tree_.node(f.node.index).child_count > 0;
        }
        if (e.kind == Expr::call && e.function == Function::normalize_space && e.args.empty() && !f.item) {
            return has_visible_text(f.node);
        }
        switch (e.kind) {
            case Expr::quantified: {
                if (const auto member = some_equal_in_global(e, f)) return *member;
                const Value domain = eval(*e.args[0], f);
                bool found = false;
                for_each_item(domain, [&](const Value& item) {
                    const Frame frame{e.var, &item, frame_};
                    const Frame* saved = frame_;
                    frame_ = &frame;
                    const bool ok = holds(*e.args[1], f);
                    frame_ = saved;
                    if (ok != e.every) {
                        found = true;
                        return false;
                    }
                    return true;
                });
                return e.every ? !found : found;
            }
            case Expr::if_:
                return holds(*e.args[0], f) ? holds(*e.args[1], f) : holds(*e.args[2], f);
            case Expr::or_:
                return holds(*e.args[0], f) || holds(*e.args[1], f);
            case Expr::and_:
                return holds(*e.args[0], f) && holds(*e.args[1], f);
            case Expr::call:
                switch (e.function) {
                    case Function::contains:
                        if (e.word_list) {
                            // contains(' A B ', concat(' ', X, ' ')): X is one of the words, or spans some.
                            const std::string word = string_of(*e.args[1]->args[1], f);
                            if (!word.empty() && word.find(' ') == std::string::npos)
                                return e.word_list->count(word) > 0;
                            return e.args[0]->text.find(" " + word + " ") != std::string::npos;
                        }
                        return string_of(*e.args[0], f).find(string_of(*e.args[1], f)) != std::string::npos;
                    case Function::not_:
                        return !holds(*e.args[0], f);
                    case Function::exists:
                        return holds(*e.args[0], f);
                    case Function::true_:
                        return true;
                    case Function::false_:
                        return false;
                    default:
                        break;
                }
                break;
            case Expr::compare: {
                if ((e.text == "=" || e.text == "!=") &&
                    (e.args[1]->kind == Expr::literal_string || e.args[0]->kind == Expr::literal_string)) {
                    const bool literal_right = e.args[1]->kind == Expr::literal_string;
                    const Expr& other = literal_right ? *e.args[0] : *e.args[1];
                    const std::string& literal = literal_right ? e.args[1]->text : e.args[0]->text;
                    if (other.kind == Expr::path) {
                        const Value v = eval(other, f);
                        if (v.is_nodes) {
                            for (NodeRef n : v.nodes) {
                                if (text_equals(n, literal) == (e.text == "=")) return true;
                            }
                            return false;
                        }
                    }
                    // Functions that give exactly one string: one comparison, no values built.
                    if (other.kind == Expr::call &&
                        (other.function == Function::normalize_space || other.function == Function::upper_case ||
                         other.function == Function::lower_case || other.function == Function::concat)) {
                        return (string_of(other, f) == literal) == (e.text == "=");
                    }
                }
                const auto boolean_literal = [](const Expr& x) {
                    return x.kind == Expr::call && (x.function == Function::true_ || x.function == Function::false_);
                };
                if ((e.text == "=" || e.text == "!=") && (boolean_literal(*e.args[0]) || boolean_literal(*e.args[1])) &&
                    !(boolean_literal(*e.args[0]) && boolean_literal(*e.args[1]))) {
                    const bool literal_right = boolean_literal(*e.args[1]);
                    const Expr& other = literal_right ? *e.args[0] : *e.args[1];
                    const bool wanted = (literal_right ? *e.args[1] : *e.args[0]).function == Function::true_;
                    if (other.kind == Expr::path) {
                        const Value v = eval(other, f);
                        if (v.is_nodes) {
                            for (NodeRef n : v.nodes) {
                                const int b = to_boolean(Atomic::of_untyped(string_value(n)));
                                if (b >= 0 && ((b == 1) == wanted) == (e.text == "=")) return true;
                            }
                            return false;
                        }
                    }
                }
                double x = 0, y = 0;
                if (quick_number(*e.args[0], f, x) && quick_number(*e.args[1], f, y)) {
                    const std::string_view op = e.text;
                    if (op == "=") return x == y;
                    if (op == "!=") return x != y;
                    if (op == "<") return x < y;
                    if (op == "<=") return x <= y;
                    if (op == ">") return x > y;
                    return x >= y;
                }
                break;
            }
            default:
                break;
        }
        return truth(eval(e, f));
    }

    // The string value of the first item, without building values for the common shapes.
    std::string string_of(const Expr& e, const Focus& f) const {
        if (f.item && (e.kind == Expr::context_item || (e.kind == Expr::call && e.args.empty()))) {
            // The focus is an atomic value, not a node: no shortcut.
            return string_arg(eval(e, f));
        }
        if (e.simple && e.start == Expr::relative && e.simple_steps.size() == 1 && !e.simple_steps[0].attribute &&
            !f.node.is_document() && !f.node.is_attribute()) {
            // "cbc:ID": the string value of the one child of that name, without a node list.
            const auto& st = e.simple_steps[0];
            const std::uint32_t a = doc_.name_id(st.slots[0]);
            const std::uint32_t b = st.count == 2 ? doc_.name_id(st.slots[1]) : XmlTree::NONE;
            std::uint32_t found = XmlTree::NONE;
            std::size_t matches = 0;
            for (std::uint32_t c = f.node.index + 1, end = tree_.node(f.node.index).subtree_end; c < end;
                 c = tree_.node(c).subtree_end) {
                const auto name = tree_.node(c).name;
                if ((a != XmlTree::NONE && name == a) || (b != XmlTree::NONE && name == b)) {
                    if (matches++ == 0) found = c;
                }
            }
            if (matches > 1) error_ = true;
            return found == XmlTree::NONE ? std::string() : string_value(NodeRef{found, -1});
        }
        switch (e.kind) {
            case Expr::literal_string:
                return e.text;
            case Expr::context_item:
                return string_value(f.node);
            case Expr::call:
                switch (e.function) {
                    case Function::normalize_space:
                        return normalize(e.args.empty() ? string_value(f.node) : string_of(*e.args[0], f));
                    case Function::upper_case:
                        return change_case(string_of(*e.args[0], f), true);
                    case Function::lower_case:
                        return change_case(string_of(*e.args[0], f), false);
                    case Function::concat: {
                        std::string out;
                        for (const auto& a : e.args) out += string_of(*a, f);
                        return out;
                    }
                    default:
                        break;
                }
                break;
            case Expr::path:
                // "@name" of the context element.
                if (e.start == Expr::relative && e.steps.size() == 1 && !e.steps[0].filter &&
                    e.steps[0].axis == Axis::attribute && e.steps[0].test.kind == NodeTest::name &&
                    e.steps[0].predicates.empty()) {
                    if (f.node.is_document() || f.node.is_attribute()) return {};
                    const std::uint32_t id = doc_.name_id(e.steps[0].test.slot);
                    const auto end = tree_.attr_end_of(f.node.index);
                    for (std::uint32_t a = tree_.node(f.node.index).attr_begin; a < end; ++a) {
                        const auto& rec = tree_.attribute_record(a);
                        if (rec.name == id) return std::string(tree_.chars(rec.value_offset, rec.value_length));
                    }
                    return {};
                }
                break;
            default:
                break;
        }
        const Value v = eval(e, f);
        if (v.size() > 1) error_ = true;
        return string_arg(v);
    }

    // Numbers that need no value: literals and counts of simple paths.
    bool quick_number(const Expr& e, const Focus& f, double& out) const {
        if (e.kind == Expr::literal_number || e.kind == Expr::literal_integer) {
            out = e.number;
            return true;
        }
        if (e.kind == Expr::call && e.function == Function::count && e.args[0]->simple) {
            out = static_cast<double>(simple_count(*e.args[0], f.node, SIZE_MAX));
            return true;
        }
        return false;
    }

    // Nodes of a simple path from `from`, counted up to `limit` (SIZE_MAX: all).
    std::size_t simple_count(const Expr& e, NodeRef from, std::size_t limit) const {
        if (e.context_free) {
            std::size_t count = doc_.cached_count(&e);
            if (count == SIZE_MAX) {
                count = simple_count_uncached(e, from, SIZE_MAX);
                doc_.cache_count(&e, count);
            }
            return std::min(count, limit);
        }
        return simple_count_uncached(e, from, limit);
    }

    // Whether the string value has a character other than white space, without building it.
    bool has_visible_text(NodeRef n) const {
        const auto visible = [](std::string_view s) {
            return s.find_first_not_of(" \t\r\n") != std::string_view::npos;
        };
        if (n.is_attribute() || n.is_document()) return visible(string_value(n));
        const auto& top = tree_.node(n.index);
        if (visible(tree_.chars(top.text_offset, top.text_length))) return true;
        for (std::uint32_t i = n.index + 1; i < top.subtree_end; ++i) {
            const auto& node = tree_.node(i);
            if (visible(tree_.chars(node.text_offset, node.text_length))) return true;
            if (visible(tree_.chars(node.tail_offset, node.tail_length))) return true;
        }
        return false;
    }

    std::size_t simple_count_uncached(const Expr& e, NodeRef from, std::size_t limit) const {
        std::uint32_t ids[16][2];
        if (e.simple_steps.size() > 16) return eval(e, Focus{from, 1, 1, nullptr}).size();
        for (std::size_t k = 0; k < e.simple_steps.size(); ++k) {
            const auto& st = e.simple_steps[k];
            bool any = false;
            for (std::uint8_t a = 0; a < st.count; ++a) {
                ids[k][a] = doc_.name_id(st.slots[a]);
                any = any || ids[k][a] != XmlTree::NONE;
            }
            if (!any) return 0;  // a name the document never uses
        }
        std::size_t found = 0;
        if (e.start == Expr::root_descendant && e.simple_steps[0].attribute) {
            // "//@name": the attribute anywhere.
            for (std::uint32_t i = 0; i < tree_.element_count() && found < limit; ++i) {
                const auto end = tree_.attr_end_of(i);
                for (std::uint32_t a = tree_.node(i).attr_begin; a < end && found < limit; ++a) {
                    if (tree_.attribute_record(a).name == ids[0][0]) ++found;
                }
            }
            return found;
        }
        if (e.start == Expr::root_descendant) {
            for (std::uint8_t a = 0; a < e.simple_steps[0].count && found < limit; ++a) {
                if (ids[0][a] == XmlTree::NONE) continue;
                for (std::uint32_t i : doc_.elements_named(ids[0][a])) {
                    if (e.simple_steps.size() == 1)
                        ++found;
                    else
                        found += walk(e, ids, 1, i, limit - found);
                    if (found >= limit) break;
                }
            }
            return found;
        }
        if (e.start == Expr::root) from = NodeRef{};
        if (from.is_attribute()) return 0;
        if (from.is_document()) {
            // Only the root element is a child of the document.
            if (!tree_.element_count()) return 0;
            const auto root_name = tree_.node(0).name;
            const auto& st = e.simple_steps[0];
            if (st.attribute || !(ids[0][0] == root_name || (st.count == 2 && ids[0][1] == root_name))) return 0;
            return e.simple_steps.size() == 1 ? 1 : walk(e, ids, 1, 0, limit);
        }
        return walk(e, ids, 0, from.index, limit);
    }

    std::size_t walk(const Expr& e, const std::uint32_t (*ids)[2], std::size_t k, std::uint32_t node,
                     std::size_t limit) const {
        const auto& st = e.simple_steps[k];
        const bool last = k + 1 == e.simple_steps.size();
        std::size_t found = 0;
        if (st.attribute) {
            const auto end = tree_.attr_end_of(node);
            for (std::uint32_t a = tree_.node(node).attr_begin; a < end && found < limit; ++a) {
                if (tree_.attribute_record(a).name == ids[k][0]) ++found;
            }
            return found;
        }
        for (std::uint32_t c = node + 1, end = tree_.node(node).subtree_end; c < end && found < limit;
             c = tree_.node(c).subtree_end) {
            const auto name = tree_.node(c).name;
            if (name != ids[k][0] && !(st.count == 2 && name == ids[k][1])) continue;
            found += last ? 1 : walk(e, ids, k + 1, c, limit - found);
        }
        return found;
    }

    bool truth(const Value& v) const {
        if (v.is_nodes) return !v.nodes.empty();
        if (v.atoms.empty()) return false;
        const Atomic& a = v.atoms.front();
        switch (a.type) {
            case Atomic::boolean:
                return a.boolean_value;
            case Atomic::number:
                return a.number_value != 0 && !std::isnan(a.number_value);
            case Atomic::decimal:
            case Atomic::integer:
                return !a.exact.is_zero();
            default:
                return !a.text.empty();
        }
    }

    const Value* lookup(std::uint32_t variable) const {
        for (const Frame* fr = frame_; fr; fr = fr->parent) {
            if (fr->variable == variable) return fr->value;
        }
        if (!scope_) return nullptr;
        bool failed = false;
        const Value* v = scope_->lookup(variable, &failed);
        error_ = error_ || failed;
        return v;
    }

    // A dynamic error happened (several items where one is expected): a pattern then does not
    // match, as in XSLT; an assert goes on with the first item.
    bool failed() const { return error_; }

    // Calls `visit` with each item of a sequence as a one-item value, until it returns false.
    template <typename Visit>
    void for_each_item(const Value& v, Visit visit) const {
        if (v.is_nodes) {
            for (NodeRef n : v.nodes) {
                Value item;
                item.nodes.push_back(n);
                if (!visit(item)) return;
            }
        } else {
            for (const auto& a : v.atoms) {
                if (!visit(Value::of(a))) return;
            }
        }
    }

    std::string string_value(NodeRef n) const {
        if (n.is_document()) return tree_.element_count() ? string_value(NodeRef{0, -1}) : std::string();
        if (n.is_attribute()) {
            const auto& node = tree_.node(n.index);
            const auto& rec = tree_.attribute_record(node.attr_begin + static_cast<std::uint32_t>(n.attribute));
            return std::string(tree_.chars(rec.value_offset, rec.value_length));
        }
        // Texts and tails in document order, without recursion: a hostile file may nest
        // deeper than the stack would allow.
        const auto& top = tree_.node(n.index);
        std::string out(tree_.chars(top.text_offset, top.text_length));
        std::vector<std::uint32_t> open;
        const auto close_until = [&](std::uint32_t i) {
            while (!open.empty() && tree_.node(open.back()).subtree_end <= i) {
                const auto& done = tree_.node(open.back());
                out += tree_.chars(done.tail_offset, done.tail_length);
                open.pop_back();
            }
        };
        for (std::uint32_t i = n.index + 1; i < top.subtree_end; ++i) {
            close_until(i);
            const auto& node = tree_.node(i);
            out += tree_.chars(node.text_offset, node.text_length);
            open.push_back(i);
        }
        close_until(top.subtree_end);
        return out;
    }

    // String value = text, without a copy where the value is one piece of text.
    bool text_equals(NodeRef n, std::string_view text) const {
        if (!n.is_document()) {
            const auto& node = tree_.node(n.index);
            if (n.is_attribute()) {
                const auto& rec = tree_.attribute_record(node.attr_begin + static_cast<std::uint32_t>(n.attribute));
                return tree_.chars(rec.value_offset, rec.value_length) == text;
            }
            if (node.child_count == 0) return tree_.chars(node.text_offset, node.text_length) == text;
        }
        return string_value(n) == text;
    }

    std::vector<NodeRef> nodes_of(const Expr& e, const Focus& f) const {
        Value v = eval(e, f);
        return v.is_nodes ? std::move(v.nodes) : std::vector<NodeRef>{};
    }

    bool step_matches(const Step& s, NodeRef n) const { return test(s.test, n, s.axis == Axis::attribute); }

    bool predicates_hold_at(const Step& s, NodeRef n) const {
        for (const auto& p : s.predicates) {
            if (!predicate_holds(*p, n)) return false;
        }
        return true;
    }

    // A shared predicate depends on the node alone: decided once per element and document for
    // every rule that writes it (only an answer reached without a dynamic error is kept, so
    // that a repeat raises what the first raised: nothing).
    bool predicate_holds(const Expr& p, NodeRef n) const {
        if (!p.shared || p.context_free || n.is_document() || n.is_attribute())
            return holds(p, Focus{n, 1, 1, nullptr});
        if (const int known = doc_.node_truth(p.shared_id, n.index); known >= 0) return known == 1;
        const bool before = error_;
        error_ = false;
        const bool truth = holds(p, Focus{n, 1, 1, nullptr});
        if (!error_) doc_.set_node_truth(p.shared_id, n.index, truth);
        error_ = error_ || before;
        return truth;
    }

    // Positional predicates in a match pattern: n survives the step's predicates among the
    // nodes the step selects from n's parent.
    bool survives_step_from_parent(const Step& s, NodeRef n) const {
        NodeRef parent = parent_of(n);
        std::vector<NodeRef> candidates;
        axis_nodes(s, parent, candidates);
        Value v;
        v.nodes = std::move(candidates);
        v = apply_predicates(std::move(v), s.predicates);
        return std::find(v.nodes.begin(), v.nodes.end(), n) != v.nodes.end();
    }

    NodeRef parent_of(NodeRef n) const {
        if (n.is_document()) return n;
        if (n.is_attribute()) return NodeRef{n.index, -1};
        std::uint32_t p = tree_.node(n.index).parent;
        return p == XmlTree::NONE ? NodeRef{} : NodeRef{p, -1};
    }

    // Everything is open to the match and public functions below.
    bool test(const NodeTest& t, NodeRef n, bool attribute_axis) const {
        if (n.is_document()) return t.kind == NodeTest::node;
        if (t.kind == NodeTest::node) return true;
        if (t.kind == NodeTest::text) return false;  // text nodes are not addressed
        if (n.is_attribute() != attribute_axis) return false;
        std::uint32_t name = name_of(n);
        switch (t.kind) {
            case NodeTest::any:
                return true;
            case NodeTest::name:
                return name == doc_.name_id(t.slot);
            case NodeTest::namespace_wildcard:
                return reader::namespace_uri(tree_.name(name)) == t.uri;
            default:
                return false;
        }
    }

    std::uint32_t name_of(NodeRef n) const {
        const auto& node = tree_.node(n.index);
        if (n.is_attribute())
            return tree_.attribute_record(node.attr_begin + static_cast<std::uint32_t>(n.attribute)).name;
        return node.name;
    }

    bool predicate_true(const Expr& p, const Focus& f) const {
        Value v = eval(p, f);
        if (!v.is_nodes && v.atoms.size() == 1 && v.atoms[0].numeric()) {
            return to_number(v.atoms[0]) == static_cast<double>(f.position);
        }
        return truth(v);
    }

    Value apply_predicates(Value v, const std::vector<std::shared_ptr<const Expr>>& predicates) const {
        for (const auto& p : predicates) {
            if (v.is_nodes) {
                std::vector<NodeRef> kept;
                for (std::size_t i = 0; i < v.nodes.size(); ++i) {
                    if (predicate_true(*p, Focus{v.nodes[i], i + 1, v.nodes.size()})) kept.push_back(v.nodes[i]);
                }
                v.nodes = std::move(kept);
            } else {
                std::vector<Atomic> kept;
                for (std::size_t i = 0; i < v.atoms.size(); ++i) {
                    Value pv = eval(*p, Focus{NodeRef{}, i + 1, v.atoms.size(), &v.atoms[i]});
                    bool keep = (!pv.is_nodes && pv.atoms.size() == 1 && pv.atoms[0].numeric())
                                    ? to_number(pv.atoms[0]) == static_cast<double>(i + 1)
                                    : truth(pv);
                    if (keep) kept.push_back(v.atoms[i]);
                }
                v.atoms = std::move(kept);
            }
        }
        return v;
    }

    // The nodes along one axis from n that pass the node test, in axis order.
    void axis_nodes(const Step& s, NodeRef n, std::vector<NodeRef>& out) const {
        const NodeTest& t = s.test;
        bool attr = s.axis == Axis::attribute;
        auto push = [&](NodeRef m) {
            if (test(t, m, attr)) out.push_back(m);
        };
        switch (s.axis) {
            case Axis::attribute: {
                if (n.is_document() || n.is_attribute()) return;
                const auto count = tree_.attr_end_of(n.index) - tree_.node(n.index).attr_begin;
                for (std::uint32_t i = 0; i < count; ++i) push(NodeRef{n.index, static_cast<std::int32_t>(i)});
                return;
            }
            case Axis::child: {
                if (n.is_attribute()) return;
                if (n.is_document()) {
                    if (tree_.element_count()) push(NodeRef{0, -1});
                    return;
                }
                for (std::uint32_t c = n.index + 1, end = tree_.node(n.index).subtree_end; c < end;
                     c = tree_.node(c).subtree_end) {
                    push(NodeRef{c, -1});
                }
                return;
            }
            case Axis::self:
                push(n);
                return;
            case Axis::parent: {
                if (n.is_document()) return;
                push(parent_of(n));
                return;
            }
            case Axis::ancestor:
            case Axis::ancestor_or_self: {
                if (s.axis == Axis::ancestor_or_self) push(n);
                if (n.is_document()) return;
                NodeRef cur = n;
                for (;;) {
                    if (cur.is_attribute()) {
                        cur = NodeRef{cur.index, -1};
                    } else {
                        std::uint32_t p = tree_.node(cur.index).parent;
                        if (p == XmlTree::NONE) {
                            push(NodeRef{});
                            return;
                        }
                        cur = NodeRef{p, -1};
                    }
                    push(cur);
                }
            }
            case Axis::descendant:
            case Axis::descendant_or_self: {
                if (n.is_attribute()) {
                    if (s.axis == Axis::descendant_or_self) push(n);
                    return;
                }
                if (s.axis == Axis::descendant_or_self) push(n);
                std::uint32_t begin = n.is_document() ? 0 : n.index + 1;
                std::uint32_t end = n.is_document() ? static_cast<std::uint32_t>(tree_.element_count())
                                                    : tree_.node(n.index).subtree_end;
                if (t.kind == NodeTest::name) {
                    std::uint32_t id = doc_.name_id(t.slot);
                    if (id == XmlTree::NONE) return;
                    const auto& list = doc_.elements_named(id);
                    auto it = std::lower_bound(list.begin(), list.end(), begin);
                    for (; it != list.end() && *it < end; ++it) out.push_back(NodeRef{*it, -1});
                    return;
                }
                for (std::uint32_t i = begin; i < end; ++i) push(NodeRef{i, -1});
                return;
            }
            case Axis::preceding:
            case Axis::following: {
                if (n.is_document()) return;
                std::uint32_t self = n.index;
                if (s.axis == Axis::preceding) {
                    // Reverse document order, ancestors excluded.
                    std::uint32_t i = self;
                    while (i-- > 0) {
                        if (tree_.node(i).subtree_end > self) continue;  // an ancestor
                        push(NodeRef{i, -1});
                    }
                } else {
                    std::uint32_t from = n.is_attribute() ? self + 1 : tree_.node(self).subtree_end;
                    if (n.is_attribute()) from = self + 1;
                    for (std::uint32_t i = from; i < tree_.element_count(); ++i) push(NodeRef{i, -1});
                }
                return;
            }
            case Axis::preceding_sibling:
            case Axis::following_sibling: {
                if (n.is_document() || n.is_attribute()) return;
                std::uint32_t p = tree_.node(n.index).parent;
                if (p == XmlTree::NONE) return;
                std::vector<NodeRef> before;
                bool after = false;
                for (std::uint32_t c = p + 1, end = tree_.node(p).subtree_end; c < end; c = tree_.node(c).subtree_end) {
                    if (c == n.index) {
                        after = true;
                        continue;
                    }
                    if (s.axis == Axis::following_sibling && after) push(NodeRef{c, -1});
                    if (s.axis == Axis::preceding_sibling && !after) before.push_back(NodeRef{c, -1});
                }
                for (auto it = before.rbegin(); it != before.rend(); ++it) push(*it);
                return;
            }
        }
    }

    Value eval_path(const Expr& e, const Focus& f) const {
        std::vector<NodeRef> current;
        std::size_t first = 0;
        if (e.start == Expr::relative) {
            current.push_back(f.node);
        } else {
            current.push_back(NodeRef{});
        }
        Value result;
        bool flat = true;  // no node of `current` lies below another
        bool atomic_result = false;
        std::vector<Atomic> atoms;
        for (std::size_t k = first; k < e.steps.size(); ++k) {
            const Step& s = e.steps[k];
            std::vector<NodeRef> next;
            std::vector<NodeRef> contexts;
            if (s.descendant_before && !(s.filter == nullptr && s.axis == Axis::child && !s.positional)) {
                for (NodeRef c : current) {
                    Step dos;
                    dos.axis = Axis::descendant_or_self;
                    dos.test.kind = NodeTest::node;
                    axis_nodes(dos, c, contexts);
                }
                sort_unique(contexts);
            } else {
                contexts = std::move(current);
            }
            if (s.filter) {
                bool any_atoms = false;
                for (std::size_t i = 0; i < contexts.size(); ++i) {
                    Value v = eval(*s.filter, Focus{contexts[i], i + 1, contexts.size(), nullptr});
                    if (v.is_nodes) {
                        next.insert(next.end(), v.nodes.begin(), v.nodes.end());
                    } else {
                        any_atoms = true;
                        for (auto& a : v.atoms) atoms.push_back(std::move(a));
                    }
                }
                if (any_atoms) {
                    atomic_result = true;
                    break;
                }
                sort_unique(next);
                flat = false;
                current = std::move(next);
                if (current.empty()) break;
                continue;
            }
            if (s.test.kind == NodeTest::text && s.axis == Axis::child) {
                // text(): the element's own text, as one untyped value (none when it has none).
                for (NodeRef c : contexts) {
                    if (c.is_document() || c.is_attribute()) continue;
                    std::string own = direct_text(c.index);
                    if (!own.empty()) atoms.push_back(Atomic::of_untyped(std::move(own)));
                }
                atomic_result = true;
                break;
            }
            const bool to_descendant = s.descendant_before && s.axis == Axis::child && !s.positional;
            Step descendant_step;
            if (to_descendant) {
                descendant_step.axis = Axis::descendant;
                descendant_step.test = s.test;
            }
            const Step& axis_step = to_descendant ? descendant_step : s;
            for (NodeRef c : contexts) {
                std::vector<NodeRef> selected;
                axis_nodes(axis_step, c, selected);
                if (s.key_side && selected.size() >= KEY_INDEX_MIN) keyed_candidates(s, c, selected);
                if (!s.predicates.empty() && !s.positional) {
                    std::erase_if(selected, [&](NodeRef m) { return !predicates_hold_at(s, m); });
                } else if (!s.predicates.empty()) {
                    Value v;
                    v.nodes = std::move(selected);
                    v = apply_predicates(std::move(v), s.predicates);
                    selected = std::move(v.nodes);
                }
                next.insert(next.end(), selected.begin(), selected.end());
            }
            // Children and attributes of distinct nodes none of which is below another come out
            // in document order already; everything else is sorted.
            const bool keeps_order =
                (s.axis == Axis::child || s.axis == Axis::attribute || s.axis == Axis::self) && !s.descendant_before;
            if (!(keeps_order && flat) && (contexts.size() > 1 || reverse_axis(s.axis))) sort_unique(next);
            flat = flat && keeps_order;
            current = std::move(next);
            if (current.empty()) break;
        }
        if (atomic_result) {
            result.is_nodes = false;
            result.atoms = std::move(atoms);
            return result;
        }
        result.nodes = std::move(current);
        return result;
    }

    static bool mentions_variable(const Expr& e, std::uint32_t var) {
        if (e.kind == Expr::variable && e.var == var) return true;
        if ((e.kind == Expr::quantified || e.kind == Expr::for_ || e.kind == Expr::let_) && e.var == var) return true;
        return !all_parts(e, [var](const Expr& part) { return !mentions_variable(part, var); });
    }

    // "some $v in $G satisfies X = $v" over a table's global sequence $G (a code list) is
    // "X = $G": decided by one lookup in a set of $G's strings built once per document instead
    // of one comparison per code. nullopt where that does not apply (then the loop decides).
    std::optional<bool> some_equal_in_global(const Expr& e, const Focus& f) const {
        if (e.every || e.args[0]->kind != Expr::variable || e.args[1]->kind != Expr::compare ||
            e.args[1]->text != "=" || !doc_.globals())
            return std::nullopt;
        const Expr& cmp = *e.args[1];
        const int side = cmp.args[1]->kind == Expr::variable && cmp.args[1]->var == e.var   ? 1
                         : cmp.args[0]->kind == Expr::variable && cmp.args[0]->var == e.var ? 0
                                                                                            : -1;
        if (side < 0 || mentions_variable(*cmp.args[1 - side], e.var)) return std::nullopt;
        const std::uint32_t var = e.args[0]->var;
        for (const Frame* fr = frame_; fr; fr = fr->parent) {
            if (fr->variable == var) return std::nullopt;
        }
        const Value* domain = lookup(var);
        // Only a global lives as long as the document, so only its set may be kept.
        if (!domain || domain != doc_.globals()->lookup(var)) return std::nullopt;
        Document::StringSet* set = doc_.string_set(domain);
        if (!set) {
            set = &doc_.make_string_set(domain);
            set->usable = true;
            if (domain->is_nodes) {
                for (NodeRef n : domain->nodes) set->values.insert(string_value(n));
            } else {
                for (const auto& a : domain->atoms) {
                    if (!stringlike(a)) set->usable = false;
                    set->values.insert(a.text);
                }
            }
        }
        if (!set->usable) return std::nullopt;
        if (domain->empty()) return false;
        const Value x = eval(*cmp.args[1 - side], f);
        if (x.is_nodes) {
            for (NodeRef n : x.nodes) {
                if (set->values.count(string_value(n))) return true;
            }
            return false;
        }
        for (const auto& a : x.atoms) {
            if (!stringlike(a)) return std::nullopt;
        }
        for (const auto& a : x.atoms) {
            if (set->values.count(a.text)) return true;
        }
        return false;
    }

    // Below this many candidates a scan is as quick as building and probing an index.
    static constexpr std::size_t KEY_INDEX_MIN = 8;

    static bool stringlike(const Atomic& a) { return a.type == Atomic::untyped || a.type == Atomic::string; }

    // Narrows the candidates of a step whose first predicate starts with "key = probe" to those
    // whose key equals the probe as a string, through an index built on the second visit of the
    // same step and context (so that a step visited once per document costs one scan, not an
    // index, and "//line[parent = $id]" per line is linear instead of quadratic). The predicates
    // are still evaluated in full on what is left: where key = probe fails, evaluating the
    // predicate stops at it, and the index is only used when computing every key raised no
    // error and gave strings, so the result and its errors are the scan's.
    void keyed_candidates(const Step& s, NodeRef context, std::vector<NodeRef>& selected) const {
        Document::KeyIndex& index = doc_.key_index(&s, context);
        if (!index.built) {
            if (++index.queries < 2) return;
            index.built = true;
            const bool before = error_;
            bool usable = true;
            for (std::uint32_t i = 0; i < selected.size() && usable; ++i) {
                error_ = false;
                const Value key = eval(*s.key_side, Focus{selected[i], 1, 1, nullptr});
                if (error_) usable = false;
                if (key.is_nodes) {
                    for (NodeRef n : key.nodes) index.positions[string_value(n)].push_back(i);
                } else {
                    for (const auto& a : key.atoms) {
                        if (!stringlike(a)) usable = false;
                        index.positions[a.text].push_back(i);
                    }
                }
            }
            error_ = before;
            index.usable = usable;
            if (!usable) index.positions.clear();
        }
        if (!index.usable) return;
        const Value probe = eval(*s.probe_side, Focus{selected.front(), 1, 1, nullptr});
        std::vector<std::uint32_t> hits;
        auto add = [&](const std::string& text) {
            auto it = index.positions.find(text);
            if (it != index.positions.end()) hits.insert(hits.end(), it->second.begin(), it->second.end());
        };
        if (probe.is_nodes) {
            for (NodeRef n : probe.nodes) add(string_value(n));
        } else {
            for (const auto& a : probe.atoms) {
                if (!stringlike(a)) return;  // compared as numbers, dates or booleans: scan
            }
            for (const auto& a : probe.atoms) add(a.text);
        }
        std::sort(hits.begin(), hits.end());
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
        std::vector<NodeRef> kept;
        kept.reserve(hits.size());
        for (std::uint32_t i : hits) kept.push_back(selected[i]);
        selected = std::move(kept);
    }

    Atomic atomize_one(NodeRef n) const { return Atomic::of_untyped(string_value(n)); }

    std::string direct_text(std::uint32_t index) const {
        const auto& node = tree_.node(index);
        std::string out(tree_.chars(node.text_offset, node.text_length));
        for (std::uint32_t c = index + 1; c < node.subtree_end; c = tree_.node(c).subtree_end) {
            const auto& child = tree_.node(c);
            out += tree_.chars(child.tail_offset, child.tail_length);
        }
        return out;
    }

    std::vector<Atomic> atomize(const Value& v) const {
        if (!v.is_nodes) return v.atoms;
        std::vector<Atomic> out;
        out.reserve(v.nodes.size());
        for (NodeRef n : v.nodes) out.push_back(atomize_one(n));
        return out;
    }

    Atomic first_atom(const Value& v) const {
        if (v.is_nodes) return v.nodes.empty() ? Atomic::of_string({}) : atomize_one(v.nodes.front());
        return v.atoms.empty() ? Atomic::of_string({}) : v.atoms.front();
    }

    static std::string to_string(const Atomic& a) {
        switch (a.type) {
            case Atomic::number:
                return number_to_string(a.number_value);
            case Atomic::boolean:
                return a.boolean_value ? "true" : "false";
            case Atomic::decimal:
            case Atomic::integer:
                return a.exact.to_string();
            default:
                return a.text;
        }
    }
    std::string string_arg(const Value& v) const { return v.empty() ? std::string() : to_string(first_atom(v)); }

    static double to_number(const Atomic& a) {
        switch (a.type) {
            case Atomic::number:
                return a.number_value;
            case Atomic::boolean:
                return a.boolean_value ? 1 : 0;
            case Atomic::decimal:
            case Atomic::integer:
                return a.exact.is_number() ? parse_double(a.exact.to_string()) : std::nan("");
            default:
                return parse_double(a.text);
        }
    }

    // Casting, as the constructor functions and "cast as" do; nullopt where XPath raises an error.
    static std::optional<Atomic> cast_to(const Atomic& a, SequenceType type) {
        switch (type) {
            case SequenceType::any:
                return a;
            case SequenceType::string:
                return Atomic::of_string(to_string(a));
            case SequenceType::double_: {
                const double d = to_number(a);
                if (std::isnan(d) && !(a.type == Atomic::untyped || a.type == Atomic::string)) return std::nullopt;
                if (std::isnan(d) && trim_xml(a.text) != "NaN") return std::nullopt;
                return Atomic::of_number(d);
            }
            case SequenceType::decimal:
            case SequenceType::integer: {
                const bool integer = type == SequenceType::integer;
                model::Decimal d;
                if (a.type == Atomic::decimal || a.type == Atomic::integer) {
                    d = a.exact;
                } else if (a.type == Atomic::number) {
                    d = decimal_of_double(a.number_value);
                } else if (a.type == Atomic::boolean) {
                    d = model::Decimal::from_integer(a.boolean_value ? 1 : 0);
                } else {
                    if (integer && !integer_lexical(a.text)) return std::nullopt;
                    d = model::Decimal::parse(trim_xml(a.text));
                }
                if (!d.is_number()) return std::nullopt;
                if (integer && d.fraction_digits() > 0) {
                    // Towards zero, as casting a decimal to an integer does.
                    const std::string text = d.to_string();
                    const auto point = text.find('.');
                    d = model::Decimal::parse(point == std::string::npos ? text : text.substr(0, point));
                    if (d.is_zero()) d = model::Decimal::from_integer(0);
                }
                return Atomic::of_decimal(std::move(d), integer);
            }
            case SequenceType::boolean: {
                if (a.type == Atomic::boolean) return a;
                if (a.numeric()) return Atomic::of_boolean(to_number(a) != 0 && !std::isnan(to_number(a)));
                const int b = to_boolean(a);
                if (b < 0) return std::nullopt;
                return Atomic::of_boolean(b == 1);
            }
            case SequenceType::date: {
                if (a.type == Atomic::date) return a;
                if (a.type != Atomic::untyped && a.type != Atomic::string) return std::nullopt;
                std::string out;
                if (!valid_date(a.text, out)) return std::nullopt;
                return Atomic::of_date(std::move(out));
            }
        }
        return std::nullopt;
    }

    // xs:boolean from an untyped value; nullopt when it is none.
    static int to_boolean(const Atomic& a) {
        if (a.type == Atomic::boolean) return a.boolean_value;
        if (a.type == Atomic::number) return a.number_value != 0 && !std::isnan(a.number_value);
        std::string_view s = trim_xml(a.text);
        if (s == "true" || s == "1") return 1;
        if (s == "false" || s == "0") return 0;
        return -1;
    }

    static bool compare_atoms(const Atomic& a, const Atomic& b, std::string_view op) {
        auto decide = [&](auto x, auto y) {
            if (op == "=") return x == y;
            if (op == "!=") return x != y;
            if (op == "<") return x < y;
            if (op == "<=") return x <= y;
            if (op == ">") return x > y;
            return x >= y;
        };
        if (a.type == Atomic::boolean || b.type == Atomic::boolean) {
            int x = to_boolean(a), y = to_boolean(b);
            if (x < 0 || y < 0) return false;
            return decide(x, y);
        }
        const bool exact_a = a.type == Atomic::decimal || a.type == Atomic::integer;
        const bool exact_b = b.type == Atomic::decimal || b.type == Atomic::integer;
        if (exact_a && exact_b) {
            if (!a.exact.is_number() || !b.exact.is_number()) return false;
            const auto order = a.exact <=> b.exact;
            if (order == std::partial_ordering::unordered) return false;
            return decide(order < 0 ? -1 : order > 0 ? 1 : 0, 0);
        }
        if (a.numeric() || b.numeric()) {
            // An untyped value meets a number as an xs:double. The reference processor orders
            // such a value's negative zero below zero ("-0.00" = 0 is false, "-0.00" < 0 true);
            // so does this, for the same verdicts.
            const double x = to_number(a), y = to_number(b);
            if (x == 0 && y == 0 && (a.type == Atomic::untyped || b.type == Atomic::untyped) &&
                std::signbit(x) != std::signbit(y)) {
                return decide(std::signbit(x) ? -1 : 1, 0);
            }
            return decide(x, y);
        }
        if (a.type == Atomic::date || b.type == Atomic::date) {
            std::string x, y;
            if (!valid_date(a.text, x) || !valid_date(b.text, y)) return false;
            return decide(std::string_view(x), std::string_view(y));
        }
        return decide(std::string_view(a.text), std::string_view(b.text));
    }

    bool compare(const Value& a, const Value& b, std::string_view op) const {
        std::vector<Atomic> xs = atomize(a), ys = atomize(b);
        for (const auto& x : xs) {
            for (const auto& y : ys) {
                if (compare_atoms(x, y, op)) return true;
            }
        }
        return false;
    }

    // Exact arithmetic of two xs:decimal / xs:integer values; nullopt where XPath raises an error.
    static std::optional<Atomic> exact_arith(const Atomic& a, const Atomic& b, std::string_view op) {
        const model::Decimal& x = a.exact;
        const model::Decimal& y = b.exact;
        if (!x.is_number() || !y.is_number()) return std::nullopt;
        const bool integers = a.type == Atomic::integer && b.type == Atomic::integer;
        if (op == "+") return Atomic::of_decimal(x + y, integers);
        if (op == "-") return Atomic::of_decimal(x - y, integers);
        if (op == "*") return Atomic::of_decimal(x * y, integers);
        if (y.is_zero()) return std::nullopt;
        if (op == "div") {
            // Enough digits for every rule: amounts have two, rates four.
            model::Decimal q = x.divided(y, std::max(20, std::max(x.fraction_digits(), y.fraction_digits()) + 10));
            return Atomic::of_decimal(model::Decimal::parse(q.to_string()));
        }
        // idiv and mod: the quotient truncated towards zero.
        model::Decimal q = x.divided(y, 30);
        std::string t = q.to_string();
        const auto point = t.find('.');
        if (point != std::string::npos) t.resize(point);
        if (t.empty() || t == "-") t = "0";
        const model::Decimal whole = model::Decimal::parse(t);
        if (op == "idiv") return Atomic::of_decimal(whole.is_zero() ? model::Decimal::from_integer(0) : whole, true);
        return Atomic::of_decimal(x - whole * y, integers);
    }

    Value arith(const Expr& e, const Focus& f) const {
        Value a = eval(*e.args[0], f), b = eval(*e.args[1], f);
        if (a.empty() || b.empty()) return Value::empty_atoms();
        if (a.size() > 1 || b.size() > 1) error_ = true;
        const Atomic pa = first_atom(a), pb = first_atom(b);
        const bool exact = (pa.type == Atomic::decimal || pa.type == Atomic::integer) &&
                           (pb.type == Atomic::decimal || pb.type == Atomic::integer);
        if (exact) {
            auto r = exact_arith(pa, pb, e.text);
            return r ? Value::of(std::move(*r)) : Value::empty_atoms();
        }
        double x = to_number(pa), y = to_number(pb);
        double r = 0;
        if (e.text == "+")
            r = x + y;
        else if (e.text == "-")
            r = x - y;
        else if (e.text == "*")
            r = x * y;
        else if (e.text == "div")
            r = x / y;
        else if (e.text == "idiv")
            r = std::trunc(x / y);
        else
            r = std::fmod(x, y);
        return Value::of(Atomic::of_number(r));
    }

    // A value converted to a parameter's or result's type.
    Value convert(Value v, SequenceType type) const {
        if (type == SequenceType::any) return v;
        if (v.empty()) return Value::empty_atoms();
        auto a = cast_to(first_atom(v), type);
        return a ? Value::of(std::move(*a)) : Value::empty_atoms();
    }

    Value call_user(const Expr& e, const Focus& f) const {
        const FunctionDef* def = doc_.names().function(e.text);
        if (!def || def->parameters.size() != e.args.size() || depth_ >= MAX_CALL_DEPTH) return Value::empty_atoms();
        std::vector<Value> arguments;
        arguments.reserve(e.args.size());
        for (std::size_t i = 0; i < e.args.size(); ++i)
            arguments.push_back(convert(eval(*e.args[i], f), def->parameters[i].second));
        std::vector<Frame> frames;
        frames.reserve(arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i)
            frames.push_back(Frame{def->parameters[i].first, &arguments[i], i ? &frames[i - 1] : nullptr});
        // The body sees its parameters and the table's globals, not the caller's variables.
        const Frame* saved_frame = frame_;
        const Scope* saved_scope = scope_;
        frame_ = frames.empty() ? nullptr : &frames.back();
        scope_ = doc_.globals();
        ++depth_;
        Value out = convert(eval(*def->body, Focus{NodeRef{}, 1, 1, nullptr}), def->result);
        --depth_;
        frame_ = saved_frame;
        scope_ = saved_scope;
        return out;
    }

    Value call(const Expr& e, const Focus& f) const {
        auto arg = [&](std::size_t i) { return eval(*e.args[i], f); };
        auto str = [&](std::size_t i) {
            const Value v = arg(i);
            if (v.size() > 1) error_ = true;
            return string_arg(v);
        };
        auto context_or_arg = [&]() -> Value {
            if (!e.args.empty()) {
                Value v = arg(0);
                if (v.size() > 1) error_ = true;  // these functions take one item
                return v;
            }
            Value v;
            v.nodes.push_back(f.node);
            return v;
        };
        auto boolean = [](bool b) { return Value::of(Atomic::of_boolean(b)); };
        auto number = [](double d) { return Value::of(Atomic::of_number(d)); };
        auto text = [](std::string s) { return Value::of(Atomic::of_string(std::move(s))); };
        switch (e.function) {
            case Function::not_:
                if (e.args[0]->simple) return boolean(simple_count(*e.args[0], f.node, 1) == 0);
                return boolean(!truth(arg(0)));
            case Function::count:
                if (e.args[0]->simple) return number(static_cast<double>(simple_count(*e.args[0], f.node, SIZE_MAX)));
                return number(static_cast<double>(arg(0).size()));
            case Function::exists:
                if (e.args[0]->simple) return boolean(simple_count(*e.args[0], f.node, 1) > 0);
                return boolean(!arg(0).empty());
            case Function::empty:
                if (e.args[0]->simple) return boolean(simple_count(*e.args[0], f.node, 1) == 0);
                return boolean(arg(0).empty());
            case Function::true_:
                return boolean(true);
            case Function::false_:
                return boolean(false);
            case Function::boolean:
                return boolean(truth(arg(0)));
            case Function::position:
                return number(static_cast<double>(f.position));
            case Function::last:
                return number(static_cast<double>(f.size));
            case Function::normalize_space:
                return text(normalize(string_arg(context_or_arg())));
            case Function::string:
                return text(string_arg(context_or_arg()));
            case Function::string_length:
                return number(static_cast<double>(utf8_length(string_arg(context_or_arg()))));
            case Function::upper_case:
                return text(change_case(str(0), true));
            case Function::lower_case:
                return text(change_case(str(0), false));
            case Function::concat: {
                std::string out;
                for (std::size_t i = 0; i < e.args.size(); ++i) out += str(i);
                return text(std::move(out));
            }
            case Function::contains: {
                if (e.word_list) return boolean(holds(e, f));
                return boolean(str(0).find(str(1)) != std::string::npos);
            }
            case Function::starts_with:
                return boolean(str(0).starts_with(str(1)));
            case Function::ends_with:
                return boolean(str(0).ends_with(str(1)));
            case Function::substring_before: {
                std::string s = str(0), t = str(1);
                auto p = s.find(t);
                return text(p == std::string::npos ? std::string() : s.substr(0, p));
            }
            case Function::substring_after: {
                std::string s = str(0), t = str(1);
                auto p = s.find(t);
                return text(p == std::string::npos ? std::string() : s.substr(p + t.size()));
            }
            case Function::substring: {
                // On code points, with XPath's rounding of the start and length.
                std::string s = str(0);
                double start = std::floor(to_number(first_atom(arg(1))) + 0.5);
                double length = e.args.size() > 2 ? std::floor(to_number(first_atom(arg(2))) + 0.5) : HUGE_VAL;
                std::string out;
                double pos = 1;
                for (std::size_t i = 0; i < s.size();) {
                    std::size_t len = 1;
                    while (i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
                    if (pos >= start && pos < start + length) out.append(s, i, len);
                    i += len;
                    pos += 1;
                }
                return text(std::move(out));
            }
            case Function::translate: {
                std::string s = str(0), from = str(1), to = str(2);
                std::string out;
                for (char c : s) {
                    auto p = from.find(c);
                    if (p == std::string::npos)
                        out += c;
                    else if (p < to.size())
                        out += to[p];
                }
                return text(std::move(out));
            }
            case Function::matches: {
                std::string s = str(0);
                if (e.regex) return boolean(std::regex_search(s, *e.regex));
                const std::regex* re = doc_.regex(str(1), e.args.size() > 2 ? str(2) : std::string());
                return boolean(re && std::regex_search(s, *re));
            }
            case Function::distinct_values: {
                std::vector<Atomic> all = atomize(arg(0));
                Value v = Value::empty_atoms();
                std::unordered_set<std::string> seen;
                for (auto& a : all) {
                    if (seen.insert(to_string(a)).second) v.atoms.push_back(std::move(a));
                }
                return v;
            }
            case Function::name:
            case Function::local_name: {
                Value v = context_or_arg();
                if (!v.is_nodes || v.nodes.empty() || v.nodes.front().is_document()) return text({});
                const std::uint32_t id = name_of(v.nodes.front());
                if (e.function == Function::local_name) return text(std::string(tree_.local_of(id)));
                return text(doc_.qualified_name(id));
            }
            case Function::number: {
                Value v = context_or_arg();
                return number(v.empty() ? std::nan("") : to_number(first_atom(v)));
            }
            case Function::sum: {
                // Exact while every item is an xs:decimal or xs:integer; an untyped item makes
                // the sum an xs:double, as XPath 2.0 says.
                const std::vector<Atomic> items = atomize(arg(0));
                if (items.empty()) return e.args.size() > 1 ? arg(1) : Value::of(Atomic::of_integer(0));
                bool exact = true, integers = true;
                for (const auto& a : items) {
                    exact = exact && (a.type == Atomic::decimal || a.type == Atomic::integer);
                    integers = integers && a.type == Atomic::integer;
                }
                if (exact) {
                    model::Decimal total = model::Decimal::from_integer(0);
                    for (const auto& a : items) total = total + a.exact;
                    if (!total.is_number()) return Value::empty_atoms();
                    return Value::of(Atomic::of_decimal(std::move(total), integers));
                }
                // From the first item on, not from 0: the sum of a lone -0 is -0.
                double total = to_number(items.front());
                for (std::size_t i = 1; i < items.size(); ++i) total += to_number(items[i]);
                return number(total);
            }
            case Function::round:
            case Function::floor:
            case Function::ceiling:
            case Function::abs: {
                Value v = arg(0);
                if (v.empty()) return Value::empty_atoms();
                const Atomic a = first_atom(v);
                if (a.type == Atomic::decimal || a.type == Atomic::integer) {
                    if (!a.exact.is_number()) return Value::empty_atoms();
                    const bool integer = a.type == Atomic::integer;
                    switch (e.function) {
                        case Function::abs:
                            return Value::of(Atomic::of_decimal(a.exact.abs(), integer));
                        case Function::round: {
                            const int places = e.args.size() > 1 ? static_cast<int>(to_number(first_atom(arg(1)))) : 0;
                            return Value::of(Atomic::of_decimal(a.exact.round_xpath(places), integer));
                        }
                        default: {
                            // floor / ceiling: round half up of x - 0.5 / x + 0.5 misses exact
                            // integers, so compare with the truncated value instead.
                            model::Decimal r = a.exact.round_xpath(0);
                            if (e.function == Function::floor && r > a.exact) r = r - model::Decimal::from_integer(1);
                            if (e.function == Function::ceiling && r < a.exact) r = r + model::Decimal::from_integer(1);
                            return Value::of(Atomic::of_decimal(model::Decimal::parse(r.to_string()), integer));
                        }
                    }
                }
                const double x = to_number(a);
                switch (e.function) {
                    case Function::abs:
                        return number(std::fabs(x));
                    case Function::floor:
                        return number(std::floor(x));
                    case Function::ceiling:
                        return number(std::ceil(x));
                    default: {
                        const double scale = e.args.size() > 1 ? std::pow(10.0, to_number(first_atom(arg(1)))) : 1.0;
                        double r = std::floor(x * scale + 0.5) / scale;
                        // round(-0.4) and round(-0) are negative zero, which compares below zero
                        // with an untyped value.
                        if (r == 0 && std::signbit(x)) r = -0.0;
                        return number(r);
                    }
                }
            }
            case Function::xs_decimal:
            case Function::xs_integer:
            case Function::xs_double:
            case Function::xs_string:
            case Function::xs_date:
            case Function::xs_boolean: {
                static const std::pair<Function, SequenceType> types[] = {
                    {Function::xs_decimal, SequenceType::decimal}, {Function::xs_integer, SequenceType::integer},
                    {Function::xs_double, SequenceType::double_},  {Function::xs_string, SequenceType::string},
                    {Function::xs_date, SequenceType::date},       {Function::xs_boolean, SequenceType::boolean}};
                SequenceType type = SequenceType::any;
                for (const auto& [fn, t] : types) {
                    if (fn == e.function) type = t;
                }
                return convert(arg(0), type);
            }
            case Function::replace: {
                const std::regex* re = doc_.regex(str(1), e.args.size() > 3 ? str(3) : std::string());
                if (!re) return Value::empty_atoms();
                return text(std::regex_replace(str(0), *re, str(2)));
            }
            case Function::tokenize: {
                Value out = Value::empty_atoms();
                const std::string input = str(0);
                if (input.empty()) return out;
                const std::regex* re = doc_.regex(str(1), e.args.size() > 2 ? str(2) : std::string());
                if (!re) return out;
                std::sregex_token_iterator it(input.begin(), input.end(), *re, -1), end;
                for (; it != end; ++it) out.atoms.push_back(Atomic::of_string(it->str()));
                // A separator at the very end leaves an empty last token, which the iterator drops.
                bool ends = false;
                for (std::sregex_iterator m(input.begin(), input.end(), *re), stop; m != stop; ++m) {
                    ends = m->length(0) > 0 && static_cast<std::size_t>(m->position(0) + m->length(0)) == input.size();
                }
                if (ends) out.atoms.push_back(Atomic::of_string({}));
                return out;
            }
            case Function::string_join: {
                std::string out;
                const std::string separator = e.args.size() > 1 ? str(1) : std::string();
                bool first = true;
                for (const auto& a : atomize(arg(0))) {
                    if (!first) out += separator;
                    out += to_string(a);
                    first = false;
                }
                return text(std::move(out));
            }
            case Function::string_to_codepoints: {
                Value out = Value::empty_atoms();
                for (std::uint32_t cp : code_points(str(0))) out.atoms.push_back(Atomic::of_integer(cp));
                return out;
            }
            case Function::codepoints_to_string: {
                std::string out;
                for (const auto& a : atomize(arg(0))) {
                    const double d = to_number(a);
                    if (d >= 0 && d < 0x110000) out += to_utf8(static_cast<std::uint32_t>(d));
                }
                return text(std::move(out));
            }
            case Function::reverse: {
                Value v = arg(0);
                if (v.is_nodes) {
                    Value out = Value::empty_atoms();
                    for (auto it = v.nodes.rbegin(); it != v.nodes.rend(); ++it) out.atoms.push_back(atomize_one(*it));
                    return out;
                }
                std::reverse(v.atoms.begin(), v.atoms.end());
                return v;
            }
            case Function::code_list: {
                // code-list(values, ' A B C '): some value is one of the words.
                if (!e.word_list) return boolean(false);
                for (const auto& a : atomize(arg(0))) {
                    if (e.word_list->count(to_string(a))) return boolean(true);
                }
                return boolean(false);
            }
            case Function::user:
                return call_user(e, f);
        }
        return Value::empty_atoms();
    }

    const Document& doc_;
    const XmlTree& tree_;
    mutable const Scope* scope_;
    mutable const Frame* frame_ = nullptr;
    mutable int depth_ = 0;
    mutable bool error_ = false;
};

bool match(const Evaluator& ev, const Expr& pattern, NodeRef n, bool head_decided);

bool match_steps(const Evaluator& ev, const Expr& path, std::size_t k, NodeRef n, bool head_decided = false) {
    const Step& s = path.steps[k];
    if (s.filter) {
        // "(a | b)/c": the first step is itself a pattern, such as a union of paths.
        return k == 0 && path.start == Expr::relative && match(ev, *s.filter, n, false);
    }
    if (!ev.step_matches(s, n)) return false;
    if (head_decided && s.name_only_predicates) {
        // The caller has decided these for the element's name already.
    } else if (s.positional) {
        if (!ev.survives_step_from_parent(s, n)) return false;
    } else if (!s.predicates.empty() && k + 1 < path.steps.size() && !n.is_document() && !n.is_attribute()) {
        // An ancestor step's predicates are asked again for every descendant that may match;
        // their answer for one ancestor is kept.
        const int known = ev.document().cached_step(&s, n.index);
        if (known == 0) return false;
        if (known < 0) {
            const bool holds = ev.predicates_hold_at(s, n);
            ev.document().cache_step(&s, n.index, holds);
            if (!holds) return false;
        }
    } else if (!ev.predicates_hold_at(s, n)) {
        return false;
    }
    NodeRef parent = ev.parent_of(n);
    if (k == 0) {
        if (path.start == Expr::relative) return true;
        if (path.start == Expr::root) return parent.is_document() && !n.is_document();
        return !n.is_document();
    }
    if (n.is_document()) return false;
    if (!s.descendant_before) return match_steps(ev, path, k - 1, parent);
    for (NodeRef a = parent;; a = ev.parent_of(a)) {
        if (match_steps(ev, path, k - 1, a)) return true;
        if (a.is_document()) return false;
    }
}

void union_leaves(const Expr& e, std::vector<const Expr*>& out) {
    if (e.kind == Expr::union_) {
        union_leaves(*e.args[0], out);
        union_leaves(*e.args[1], out);
    } else {
        out.push_back(&e);
    }
}

// The element name a path pattern's last step demands, NONE when it takes others too.
std::uint32_t demanded_name(const Evaluator& ev, const Expr& leaf, bool& any) {
    any = true;
    if (leaf.kind != Expr::path || leaf.steps.empty()) return reader::XmlTree::NONE;
    const Step& last = leaf.steps.back();
    if (last.filter || last.axis == Axis::attribute || last.test.kind != NodeTest::name) return reader::XmlTree::NONE;
    any = false;
    return ev.document().name_id(last.test.slot);
}

bool match(const Evaluator& ev, const Expr& pattern, NodeRef n, bool head_decided) {
    if (pattern.kind == Expr::union_ && !n.is_document() && !n.is_attribute()) {
        // A long union of names ("cbc:Amount | cbc:BaseAmount | …") asks only the paths that
        // end in the element's name (and those that take any), in order: a path ending in
        // another name fails at its first test, without evaluating anything.
        auto* lists = ev.document().union_branches(&pattern);
        if (!lists) {
            lists = &ev.document().make_union_branches(&pattern);
            lists->resize(ev.document().name_count());
            std::vector<const Expr*> leaves;
            union_leaves(pattern, leaves);
            for (const Expr* leaf : leaves) {
                bool any = false;
                const std::uint32_t name = demanded_name(ev, *leaf, any);
                if (any) {
                    for (auto& list : *lists) list.push_back(leaf);
                } else if (name != reader::XmlTree::NONE) {
                    (*lists)[name].push_back(leaf);
                }
            }
        }
        for (const Expr* leaf : (*lists)[ev.document().tree().node(n.index).name]) {
            if (match(ev, *leaf, n, false)) return true;
        }
        return false;
    }
    if (pattern.kind == Expr::union_) {
        return match(ev, *pattern.args[0], n, false) || match(ev, *pattern.args[1], n, false);
    }
    if (pattern.kind == Expr::filter) {
        // (a | b)[condition]: a node of the union for which the condition holds.
        if (!match(ev, *pattern.args[0], n, false)) return false;
        for (const auto& p : pattern.predicates) {
            if (!ev.holds(*p, Focus{n, 1, 1, nullptr})) return false;
        }
        return true;
    }
    if (pattern.kind != Expr::path || pattern.steps.empty()) return false;
    const Step& last = pattern.steps.back();
    const bool wildcard =
        !last.filter && (last.test.kind == NodeTest::any || last.test.kind == NodeTest::namespace_wildcard);
    return match_steps(ev, pattern, pattern.steps.size() - 1, n, head_decided && wildcard);
}

void name_conditions(const Expr& p, std::vector<std::shared_ptr<const Expr>>& out,
                     const std::shared_ptr<const Expr>& self) {
    if (p.kind == Expr::and_) {
        name_conditions(*p.args[0], out, p.args[0]);
        name_conditions(*p.args[1], out, p.args[1]);
        return;
    }
    if (name_only(p)) out.push_back(self);
}

void collect_head(const Expr& pattern, PatternHead& head) {
    if (pattern.kind == Expr::union_) {
        collect_head(*pattern.args[0], head);
        collect_head(*pattern.args[1], head);
        return;
    }
    if (pattern.kind == Expr::filter) {
        collect_head(*pattern.args[0], head);
        return;
    }
    if (pattern.kind != Expr::path || pattern.steps.empty()) return;
    const Step& last = pattern.steps.back();
    if (!last.filter && last.test.kind == NodeTest::name) {
        head.slots.push_back(last.test.slot);
        return;
    }
    PatternHead::Wildcard w;
    if (!last.filter && last.test.kind == NodeTest::namespace_wildcard) {
        w.any_namespace = false;
        w.uri = last.test.uri;
    }
    if (!last.filter && !last.positional) {
        for (const auto& p : last.predicates) name_conditions(*p, w.name_conditions, p);
    }
    head.wildcards.push_back(std::move(w));
}
}  // namespace

// --- public -----------------------------------------------------------------------------------

std::string NameTable::prefix_of(std::string_view uri) const {
    std::string best;
    for (const auto& [prefix, u] : prefixes_) {
        if (u == uri && (best.empty() || prefix.size() < best.size())) best = prefix;
    }
    return best;
}

std::string NameTable::namespace_of(std::string_view prefix) const {
    auto it = prefixes_.find(std::string(prefix));
    if (it == prefixes_.end() && lenient_) return "urn:kolvaro:undeclared:" + std::string(prefix);
    if (it == prefixes_.end()) throw std::invalid_argument("undeclared namespace prefix " + std::string(prefix));
    return it->second;
}

std::string NameTable::resolve(std::string_view qname) const {
    auto colon = qname.find(':');
    if (colon == std::string_view::npos) return std::string(qname);
    std::string braced(1, '{');
    braced.append(namespace_of(qname.substr(0, colon)));
    braced.push_back('}');
    braced.append(qname.substr(colon + 1));
    return braced;
}

std::uint32_t NameTable::variable(const std::string& name) {
    auto [it, inserted] = variables_.emplace(name, static_cast<std::uint32_t>(variables_.size()));
    return it->second;
}

void NameTable::define_function(FunctionDef function) {
    std::string name = function.name;
    functions_[std::move(name)] = std::move(function);
}

std::shared_ptr<const Expr> NameTable::intern_predicate(const std::string& key, std::shared_ptr<const Expr> fresh,
                                                        bool& existed) {
    auto [it, inserted] = predicates_.emplace(key, std::move(fresh));
    existed = !inserted;
    return it->second;
}

const FunctionDef* NameTable::function(std::string_view name) const {
    auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : &it->second;
}

SequenceType sequence_type(std::string_view name) {
    if (name == "xs:string") return SequenceType::string;
    if (name == "xs:decimal") return SequenceType::decimal;
    if (name == "xs:integer") return SequenceType::integer;
    if (name == "xs:double") return SequenceType::double_;
    if (name == "xs:boolean") return SequenceType::boolean;
    if (name == "xs:date") return SequenceType::date;
    return SequenceType::any;
}

Scope::Scope(const Document& document, const std::vector<VariableDef>& definitions, NodeRef context,
             const Scope* parent)
    : document_(&document), definitions_(&definitions), context_(context), parent_(parent) {
    values_.resize(definitions.size());
    state_.assign(definitions.size(), 0);
}

Scope::~Scope() = default;

const Value* Scope::lookup(std::uint32_t variable, bool* failed) const {
    const auto& defs = *definitions_;
    for (std::size_t i = defs.size(); i-- > 0;) {
        if (defs[i].variable != variable) continue;
        if (state_[i] == 1) return nullptr;  // defined in terms of itself: no value
        if (state_[i] == 0) {
            state_[i] = 1;
            // A variable sees the scope it is defined in (earlier variables and the parents).
            Evaluator ev(*document_, this);
            values_[i] = std::make_unique<Value>(ev.eval(*defs[i].expr, Focus{context_, 1, 1, nullptr}));
            state_[i] = ev.failed() ? 3 : 2;
        }
        if (failed && state_[i] == 3) *failed = true;
        return values_[i].get();
    }
    return parent_ ? parent_->lookup(variable, failed) : nullptr;
}

Document::~Document() = default;

const std::string& Document::qualified_name(std::uint32_t name_id) const {
    if (qualified_.empty()) qualified_.resize(name_count_);
    if (name_id >= qualified_.size()) qualified_.resize(name_id + 1);
    auto& name = qualified_[name_id];
    if (!name) {
        // The tree keeps no prefixes; the rules compare name() with the prefixes they declare,
        // which are the ones invoices use.
        const std::string prefix = names_->prefix_of(reader::namespace_uri(tree_->name(name_id)));
        const std::string local(tree_->local_of(name_id));
        name = prefix.empty() ? local : prefix + ":" + local;
    }
    return *name;
}

const Value* Document::cached_value(const Expr* expr) const {
    auto it = values_.find(expr);
    return it == values_.end() ? nullptr : it->second.get();
}

void Document::cache_value(const Expr* expr, const Value& value, bool failed) const {
    values_[expr] = std::make_unique<Value>(value);
    if (failed) failed_.insert(expr);
}

void Document::cache_truth(const Expr* expr, bool truth, bool failed) const {
    truths_[expr] = truth;
    if (failed) failed_.insert(expr);
}

bool Document::cached_failed(const Expr* expr) const {
    return !failed_.empty() && failed_.count(expr) > 0;
}

int Document::cached_truth(const Expr* expr) const {
    auto it = truths_.find(expr);
    return it == truths_.end() ? -1 : (it->second ? 1 : 0);
}

int Document::cached_step(const void* step, std::uint32_t element) const {
    auto it = steps_.find({step, element});
    return it == steps_.end() ? -1 : (it->second ? 1 : 0);
}

void Document::cache_step(const void* step, std::uint32_t element, bool holds) const {
    steps_[{step, element}] = holds;
}

std::size_t Document::cached_count(const Expr* expr) const {
    auto it = counts_.find(expr);
    return it == counts_.end() ? SIZE_MAX : it->second;
}

const std::regex* Document::regex(const std::string& pattern, const std::string& flags) const {
    const std::string key = flags + '\x01' + pattern;
    auto it = regexes_.find(key);
    if (it != regexes_.end()) return it->second.get();
    std::unique_ptr<std::regex> compiled;
    try {
        auto options = std::regex::ECMAScript;
        if (flags.find('i') != std::string::npos) options |= std::regex::icase;
        if (flags.find('m') != std::string::npos) options |= std::regex::multiline;
        compiled = std::make_unique<std::regex>(pattern, options);
    } catch (const std::regex_error&) {
        compiled = nullptr;
    }
    return regexes_.emplace(key, std::move(compiled)).first->second.get();
}

std::uint32_t NameTable::slot(const std::string& braced) {
    auto [it, inserted] = slot_of_.emplace(braced, static_cast<std::uint32_t>(slots_.size()));
    if (inserted) slots_.push_back(braced);
    return it->second;
}

std::shared_ptr<const Expr> compile(std::string_view text, NameTable& names) {
    auto e = Parser(text, names).parse();
    mark_key_predicates(const_cast<Expr&>(*e));  // freshly parsed, owned by nobody else yet
    return e;
}

Document::Document(const reader::XmlTree& tree, const NameTable& names) : tree_(&tree), names_(&names) {
    const std::size_t count = tree.element_count();
    std::uint32_t max_name = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& node = tree.node(static_cast<std::uint32_t>(i));
        max_name = std::max(max_name, node.name + 1);
        const auto end = tree.attr_end_of(static_cast<std::uint32_t>(i));
        for (std::uint32_t a = node.attr_begin; a < end; ++a) {
            max_name = std::max(max_name, tree.attribute_record(a).name + 1);
        }
    }
    name_count_ = max_name;
    by_name_.resize(max_name);
    for (std::size_t i = 0; i < count; ++i)
        by_name_[tree.node(static_cast<std::uint32_t>(i)).name].push_back(static_cast<std::uint32_t>(i));
    std::unordered_map<std::string_view, std::uint32_t> ids;
    for (std::uint32_t id = 0; id < max_name; ++id) ids.emplace(tree.name(id), id);
    slot_ids_.reserve(names.slots().size());
    for (const auto& braced : names.slots()) {
        auto it = ids.find(braced);
        slot_ids_.push_back(it == ids.end() ? reader::XmlTree::NONE : it->second);
    }
}

const std::vector<std::uint32_t>& Document::elements_named(std::uint32_t name_id) const {
    static const std::vector<std::uint32_t> none;
    return name_id < by_name_.size() ? by_name_[name_id] : none;
}

bool evaluate_boolean(const Expr& expr, const Document& document, NodeRef context, const Scope* scope) {
    Evaluator ev(document, scope);
    return ev.holds(expr, Focus{context, 1, 1, nullptr});
}

std::string evaluate_string(const Expr& expr, const Document& document, NodeRef context, const Scope* scope) {
    Evaluator ev(document, scope);
    Value v = ev.eval(expr, Focus{context, 1, 1, nullptr});
    if (v.is_nodes) return v.nodes.empty() ? std::string() : ev.string_value(v.nodes.front());
    if (v.atoms.empty()) return {};
    return Evaluator::to_string(v.atoms.front());
}

FirstItem evaluate_first(const Expr& expr, const Document& document, NodeRef context, const Scope* scope) {
    Evaluator ev(document, scope);
    Value v = ev.eval(expr, Focus{context, 1, 1, nullptr});
    FirstItem out;
    if (v.empty()) return out;
    out.present = true;
    if (v.is_nodes) {
        out.text = ev.string_value(v.nodes.front());
        out.node = v.nodes.front();
    } else {
        out.text = Evaluator::to_string(v.atoms.front());
    }
    return out;
}

std::vector<NodeRef> evaluate_nodes(const Expr& expr, const Document& document, NodeRef context, const Scope* scope) {
    Evaluator ev(document, scope);
    return ev.nodes_of(expr, Focus{context, 1, 1, nullptr});
}

bool matches_pattern(const Expr& pattern, const Document& document, NodeRef node, bool head_decided,
                     const Scope* scope) {
    Evaluator ev(document, scope);
    return match(ev, pattern, node, head_decided) && !ev.failed();
}

bool wildcard_may_match(const PatternHead::Wildcard& wildcard, const Document& document, std::uint32_t name_id) {
    const auto& elements = document.elements_named(name_id);
    if (elements.empty()) return false;
    const auto& tree = document.tree();
    if (!wildcard.any_namespace && reader::namespace_uri(tree.name(name_id)) != wildcard.uri) return false;
    Evaluator ev(document);
    const NodeRef representative{elements.front(), -1};
    for (const auto& c : wildcard.name_conditions) {
        if (!ev.holds(*c, Focus{representative, 1, 1, nullptr})) return false;
    }
    return true;
}

namespace {

bool simple_path_absent(const Expr& e, const Document& document) {
    if (!e.simple) return false;
    for (const auto& st : e.simple_steps) {
        bool any = false;
        for (std::uint8_t a = 0; a < st.count; ++a) any = any || document.name_id(st.slots[a]) != reader::XmlTree::NONE;
        if (!any) return true;
    }
    return false;
}

}  // namespace

bool holds_for_every_node(const Expr& test, const Document& document) {
    if (test.kind == Expr::call && test.function == Function::not_) return simple_path_absent(*test.args[0], document);
    if (test.kind == Expr::compare && (test.text == "<=" || test.text == "<") && numeric_literal(*test.args[1]) &&
        test.args[0]->kind == Expr::call && test.args[0]->function == Function::count) {
        const double limit = test.args[1]->number;
        return simple_path_absent(*test.args[0]->args[0], document) && (test.text == "<=" ? 0 <= limit : 0 < limit);
    }
    return false;
}

PatternHead pattern_head(const Expr& pattern) {
    PatternHead head;
    collect_head(pattern, head);
    return head;
}

}  // namespace kolvaro::checks::xpath

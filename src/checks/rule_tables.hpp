#pragma once
// Every rule release we check, as data: the tables that scripts/gen-check-tables.py writes from
// the official compiled rules (data/*.tsv, embedded at build time), read on first use and run
// with the official semantics: the patterns in their order, within a pattern each element checked
// by the first rule whose context it matches and by no other. The German messages come from one
// table shared by every release (data/messages.tsv). Internal to src/checks.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "checks/checks.hpp"
#include "checks/xpath.hpp"

namespace kolvaro::checks {

enum class Syntax { cii, ubl };

// A compiled German message of one rule for one table.
struct TableMessage {
    struct Piece {
        // value {=X}, count {#X}, amount {:X}, number {~X}, sentence {!X}
        enum Kind { text, value, count, amount, number, sentence } kind = text;
        std::string literal;
        std::shared_ptr<const xpath::Expr> expr;
    };
    std::vector<Piece> pieces;
    std::shared_ptr<const xpath::Expr> reveal;  // null: the context element
    std::vector<std::string> business_terms;
};

struct TableAssert {
    std::string rule;
    Severity severity = Severity::fatal;
    Level level = Level::error;  // the rule's own flag: fatal → error, warning, information
    std::shared_ptr<const xpath::Expr> test;
    std::shared_ptr<const TableMessage> message;
};

struct TableRule {
    std::shared_ptr<const xpath::Expr> context;
    xpath::PatternHead head;
    std::vector<xpath::VariableDef> lets;
    std::vector<TableAssert> asserts;
};

struct TablePattern {
    std::string id;
    std::vector<TableRule> rules;
};

struct RuleTable {
    // The invoice's currency, shown after amounts that carry none of their own.
    std::shared_ptr<const xpath::Expr> currency;
    std::string name;     // "EN 16931", "XRechnung", "Factur-X EXTENDED", "Peppol BIS Billing"
    std::string release;  // "1.3.16", "3.0.2", …
    Syntax syntax = Syntax::cii;
    xpath::NameTable names{{}};
    std::vector<xpath::VariableDef> globals;
    std::vector<TablePattern> patterns;
};

// Parses a table in the format gen-check-tables.py writes, with the messages of `messages`
// (the text of messages.tsv). Throws std::invalid_argument naming the line for anything it cannot
// read (a broken table is a build fault, never the invoice's).
std::unique_ptr<RuleTable> parse_rule_table(std::string_view text, std::string_view messages);

// The embedded tables: name, release and syntax of each, without compiling them.
struct TableInfo {
    std::string name;
    std::string release;
    Syntax syntax = Syntax::cii;
};
const std::vector<TableInfo>& embedded_tables();

// The embedded table of that release, parsed on first use (thread-safe); nullptr when none.
const RuleTable* rule_table(std::string_view name, std::string_view release, Syntax syntax);

// Runs every assert of the table over the tree of `root` and appends a finding for each that
// fails (level: the rule's own flag).
// Throws CheckCancelled, between two patterns, once `stop` is requested.
void run_rule_table(const RuleTable& table, reader::Element root, std::vector<Finding>& findings,
                    const std::stop_token& stop = {});

// "2.3" < "3.0.2" < "3.1", by numbers.
int compare_releases(std::string_view a, std::string_view b);

}  // namespace kolvaro::checks

#pragma once
// The syntax-binding and code-list rules as data: the tables that scripts/gen-check-tables.py
// writes from the official Schematron (data/*.tsv, embedded at build time), read once and run
// with the official semantics: within a pattern each element is checked by the first rule whose
// context it matches, and by no other. Internal to src/checks.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "checks/rule_module.hpp"
#include "checks/xpath.hpp"

namespace kolvaro::checks {

struct TableAssert {
    std::string rule;
    Severity severity = Severity::fatal;
    std::shared_ptr<const xpath::Expr> test;
    std::shared_ptr<const xpath::Expr> reveal;
    std::vector<std::string> business_terms;
    // The message: literal pieces and, between them, expressions whose value is inserted.
    struct Piece {
        enum Kind { text, value, count } kind = text;
        std::string literal;
        std::shared_ptr<const xpath::Expr> expr;
    };
    std::vector<Piece> message;
};

struct TableRule {
    std::shared_ptr<const xpath::Expr> context;
    xpath::PatternHead head;
    std::vector<TableAssert> asserts;
};

struct TablePattern {
    std::string id;
    std::vector<TableRule> rules;
};

struct RuleTable {
    xpath::NameTable names{{}};
    std::vector<TablePattern> patterns;
};

// Parses a table in the format gen-check-tables.py writes. Throws std::invalid_argument naming
// the line for anything it cannot read (a broken table is a build fault, never the invoice's).
std::unique_ptr<RuleTable> parse_rule_table(std::string_view text);

// The embedded table of a syntax, parsed on first use (thread-safe).
const RuleTable& rule_table(Syntax syntax);

// Runs every assert of the table for which `wanted(rule id)` holds.
void run_rule_table(const RuleTable& table, const CheckContext& context, FindingSink& sink,
                    bool (*wanted)(std::string_view rule));

}  // namespace kolvaro::checks

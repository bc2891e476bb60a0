#pragma once
// A small scanner for Jet SQL and Jet expressions, as MSysQueries stores them: string
// literals ('…' and "…", doubled quotes inside), #dates#, [bracketed names], plain names,
// numbers, operators and punctuation. On top of it, the name references of an expression:
// names joined by '.' or '!' (Table.Field, [Forms]![frmX]![txtY]), each marked when it is a
// function call (a plain name directly followed by '(') or a keyword.

#include <vector>

#include "text/Text.h"

namespace morvane {

enum class SqlTokenKind { Name, String, Date, Number, Operator, LParen, RParen, Comma, Dot, Bang, Star, Semicolon };

struct SqlToken {
    SqlTokenKind Kind = SqlTokenKind::Operator;
    Text Value;  // names without brackets, strings without quotes
    bool Bracketed = false;
    std::size_t Begin = 0;  // position in the source
    std::size_t End = 0;    // one past the token
};

[[nodiscard]] std::vector<SqlToken> ScanJetSql(TextView sql);

// True for the words of Jet SQL that are never names (AND, OR, NOT, IS, NULL, LIKE, …).
[[nodiscard]] bool IsJetKeyword(TextView word);

struct SqlNameRef {
    std::vector<Text> Parts;  // without brackets
    Text Written;             // the source text of the whole reference
    bool Bang = false;        // some part was joined with '!'
    bool Star = false;        // ends in .*
    bool Function = false;    // a plain name followed by '('
};

// The name references of an expression in order. Keywords (unbracketed) are left out.
[[nodiscard]] std::vector<SqlNameRef> NameReferences(TextView expression);

// When the whole expression is one column reference (Field, T.Field, [T].[F], T.*), that
// reference.
[[nodiscard]] bool IsSingleReference(TextView expression, SqlNameRef& out);

}  // namespace morvane

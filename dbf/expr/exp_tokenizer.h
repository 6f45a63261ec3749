#pragma once
// The token stream between the tokenizer and the parser. It is a byte string in which the codes
// below are control bytes and every other byte is a character of the expression, copied unchanged;
// an operator is a precedence byte (2 to 6; lower binds tighter) followed by its code (129 to 146).

#include <cstdint>
#include <string>
#include <string_view>

namespace exp_stream {
inline constexpr char separator = 28;  // one per blank of the text
inline constexpr char comma = 27;
inline constexpr char openParen = 9;
inline constexpr char closeParen = 10;
inline constexpr char textStart = 11;
inline constexpr char textEnd = 12;
inline constexpr char dateStart = 13;
inline constexpr char dateEnd = 14;

constexpr bool isPrecedence(unsigned char byte) { return byte >= 2 && byte <= 6; }
}  // namespace exp_stream

namespace exp_op {
inline constexpr std::uint8_t equal = 129;
inline constexpr std::uint8_t notEqual = 130;
inline constexpr std::uint8_t greater = 131;
inline constexpr std::uint8_t less = 132;
inline constexpr std::uint8_t greaterEqual = 133;
inline constexpr std::uint8_t lessEqual = 134;
inline constexpr std::uint8_t inString = 135;
inline constexpr std::uint8_t exactlyEqual = 136;
inline constexpr std::uint8_t plus = 137;
inline constexpr std::uint8_t minus = 138;
inline constexpr std::uint8_t times = 139;
inline constexpr std::uint8_t divide = 140;
inline constexpr std::uint8_t power = 141;
inline constexpr std::uint8_t logicalAnd = 144;
inline constexpr std::uint8_t logicalOr = 145;
inline constexpr std::uint8_t logicalNot = 146;

// Precedence of the operators the tokenizer writes and of the three keyword operators.
std::uint8_t precedenceOf(std::uint8_t code);
// The operator's name in text forms and messages; empty for codes without one.
std::string_view nameOf(std::uint8_t code);
}  // namespace exp_op

// Longest expression text accepted.
inline constexpr std::size_t expExpressionLimit = 4095;

// Turns an expression text into the token stream. Characters below 32 and texts longer than
// expExpressionLimit are refused with "Expression cannot be evaluated".
std::string tokenizeExpression(std::string_view text);

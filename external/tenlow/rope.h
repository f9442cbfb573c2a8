#pragma once

// A persistent rope of UTF-8 text: an immutable, height-balanced tree whose
// leaves hold short runs of text and whose nodes count the bytes, code points
// and line breaks below them. An edit builds a new version that shares every
// untouched node with the old one, so a copy of a Rope is a snapshot taken in
// O(1) that no later edit changes.
//
// Indices count code points; lines are separated by "\n", so a text with n
// line breaks has n + 1 lines (the empty text has one, empty line). Callers
// check indices first: the functions below expect them in range.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tenlowlib {

class Rope
{
public:
    struct Node;
    using NodePtr = std::shared_ptr<const Node>;

    Rope() = default;
    // `text` must be valid UTF-8.
    explicit Rope(std::string_view text);

    [[nodiscard]] uint64_t lenBytes() const;
    [[nodiscard]] uint64_t lenChars() const;
    [[nodiscard]] uint64_t lenLines() const;

    // at <= lenChars().
    [[nodiscard]] Rope insert(uint64_t at, std::string_view text) const;
    // start <= end <= lenChars().
    [[nodiscard]] Rope remove(uint64_t start, uint64_t end) const;
    [[nodiscard]] std::string slice(uint64_t start, uint64_t end) const;
    [[nodiscard]] std::string text() const;

    // at <= lenChars(): the line that holds the character (the last line for
    // the end of the text).
    [[nodiscard]] uint64_t charToLine(uint64_t at) const;
    // line <= lenLines(): the first character of the line; lenLines() gives
    // the end of the text.
    [[nodiscard]] uint64_t lineToChar(uint64_t line) const;
    // line < lenLines(): the line without its line break.
    [[nodiscard]] std::string line(uint64_t line) const;
    // first <= end <= lenLines(): the lines first to end - 1.
    [[nodiscard]] std::vector<std::string> lines(uint64_t first, uint64_t end) const;

    // Tests: every node balanced (its children's heights differ by one at
    // most) and counting what is below it, every leaf short and not empty.
    [[nodiscard]] bool isWellFormed() const;

private:
    explicit Rope(NodePtr root) : _root(std::move(root)) {}

    // The index just past the end of a line's text, before its line break.
    [[nodiscard]] uint64_t lineEnd(uint64_t line) const;

    NodePtr _root;
};

namespace utf8 {

// The number of code points in valid UTF-8.
[[nodiscard]] uint64_t countChars(std::string_view text);
// The byte offset of code point `index` (at most the count) in valid UTF-8.
[[nodiscard]] size_t byteOffset(std::string_view text, uint64_t index);
// Decodes the code point at `at` and moves `at` past it.
[[nodiscard]] char32_t next(std::string_view text, size_t &at);

} // namespace utf8

} // namespace tenlowlib

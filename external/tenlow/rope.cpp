/*
 * Holds UTF-8 text in a height-balanced tree of short leaves, addressed by code point and by line.
 * Nodes are not changed once built: an edit makes new nodes along its path and shares the rest, so
 * earlier Rope values keep their text. insert() and remove() first try to change a single leaf,
 * and otherwise cut the tree with split() and put it together with join(), which restores the
 * balance. Each node carries the totals of its subtree, and lookups use them to choose a side
 * without reading text. An empty text has no root.
 */
#include "external/tenlow/rope.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tenlowlib {

struct Rope::Node
{
    // The three totals cover the whole subtree, and the searches by character and line depend on
    // them being exact.
    uint64_t bytes = 0;
    uint64_t chars = 0;
    uint64_t newlines = 0;
    // 0 for a leaf; a node is one more than its taller child.
    int height = 0;
    // Either both children are set or neither is, which is why isLeaf() looks at one.
    NodePtr left;
    NodePtr right;
    // A leaf's text; never empty.
    std::string text;

    [[nodiscard]] bool isLeaf() const { return !left; }
};

namespace utf8 {

namespace {

bool isContinuation(char c)
{
    // In UTF-8 the bytes after the first of a code point have the form 10xxxxxx.
    return (uint8_t(c) & 0xC0) == 0x80;
}

} // namespace

// Counts the bytes that begin a code point, so an `é` of two bytes counts once.
uint64_t countChars(std::string_view text)
{
    uint64_t count = 0;
    for (const char c : text)
        count += isContinuation(c) ? 0 : 1;
    return count;
}

// Steps over whole code points: in `éa` index 1 gives offset 2. An index past the end gives the
// size of the text, and several callers rely on that.
size_t byteOffset(std::string_view text, uint64_t index)
{
    size_t at = 0;
    while (index > 0 && at < text.size()) {
        ++at;
        while (at < text.size() && isContinuation(text[at]))
            ++at;
        --index;
    }
    return at;
}

// Decodes one code point and moves `at` behind it; `at` must be below the size of the text.
char32_t next(std::string_view text, size_t &at)
{
    const auto lead = uint8_t(text[at++]);
    if (lead < 0x80)
        return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    // The shift leaves the payload bits of the first byte: 0x1F, 0x0F or 0x07 for one, two or
    // three further bytes. For C3 A9 that is 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 0; k < extra && at < text.size(); ++k)
        cp = (cp << 6) | (uint8_t(text[at++]) & 0x3F);
    return cp;
}

} // namespace utf8

namespace {

using Node = Rope::Node;
using NodePtr = Rope::NodePtr;

// Leaves stay short so that a lookup scans little text once it reaches one;
// a new text is cut into leaves with room for typing.
constexpr size_t maxLeaf = 1024;
// A fresh full leaf has 256 bytes left before insertInLeaf() has to give up on it.
constexpr size_t buildLeaf = 768;

// Callers must not pass an empty text, since leaves are never empty.
NodePtr makeLeaf(std::string text)
{
    auto node = std::make_shared<Node>();
    node->bytes = text.size();
    node->chars = utf8::countChars(text);
    node->newlines = uint64_t(std::count(text.begin(), text.end(), '\n'));
    node->text = std::move(text);
    return node;
}

// Both children must be set. It does not balance: the caller sees to it that their heights differ
// by at most one, or rotates the result.
NodePtr makeNode(NodePtr left, NodePtr right)
{
    auto node = std::make_shared<Node>();
    node->bytes = left->bytes + right->bytes;
    node->chars = left->chars + right->chars;
    node->newlines = left->newlines + right->newlines;
    node->height = 1 + std::max(left->height, right->height);
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
}

// Two neighbouring leaves that fit in one become one, so that edits do not
// leave the tree full of slivers.
NodePtr mergeOrNode(NodePtr left, NodePtr right)
{
    if (left->isLeaf() && right->isLeaf() && left->bytes + right->bytes <= maxLeaf)
        return makeLeaf(left->text + right->text);
    return makeNode(std::move(left), std::move(right));
}

// (a, (b, c)) -> ((a, b), c)
NodePtr rotateLeft(const NodePtr &node)
{
    // The right child must be an inner node. The three subtrees are shared, and only two nodes are
    // new.
    const NodePtr &r = node->right;
    return makeNode(makeNode(node->left, r->left), r->right);
}

// ((a, b), c) -> (a, (b, c))
NodePtr rotateRight(const NodePtr &node)
{
    const NodePtr &l = node->left;
    return makeNode(l->left, makeNode(l->right, node->right));
}

// AVL join of two trees whose every character of `left` comes first; each
// side is balanced, and so is the result. `left` is the taller by two or more.
NodePtr joinRight(const NodePtr &left, const NodePtr &right)
{
    const NodePtr &l = left->left;
    const NodePtr &c = left->right;
    // Goes down the right edge of the taller tree until a subtree is at most one higher than
    // `right`, where the two can be neighbours.
    if (c->height <= right->height + 1) {
        NodePtr joined = mergeOrNode(c, right);
        if (joined->height <= l->height + 1)
            return makeNode(l, std::move(joined));
        // Here c is one higher than both l and `right`. With heights 2, 1 and 1 the pair has
        // height 3 beside 1; the two rotations give ((l, c1), (c2, right)), two sides of height 2.
        return rotateLeft(makeNode(l, rotateRight(joined)));
    }
    NodePtr joined = joinRight(c, right);
    // Joining below raises the right side by at most one level, so a single rotation is enough
    // here.
    const bool balanced = joined->height <= l->height + 1;
    NodePtr node = makeNode(l, std::move(joined));
    return balanced ? node : rotateLeft(node);
}

// The mirror of joinRight: `right` is the taller by two or more.
NodePtr joinLeft(const NodePtr &left, const NodePtr &right)
{
    const NodePtr &c = right->left;
    const NodePtr &r = right->right;
    if (c->height <= left->height + 1) {
        NodePtr joined = mergeOrNode(left, c);
        if (joined->height <= r->height + 1)
            return makeNode(std::move(joined), r);
        // The same double rotation mirrored: c is one higher than its neighbours, and its two
        // halves go to different sides.
        return rotateRight(makeNode(rotateLeft(joined), r));
    }
    NodePtr joined = joinLeft(left, c);
    const bool balanced = joined->height <= r->height + 1;
    NodePtr node = makeNode(std::move(joined), r);
    return balanced ? node : rotateRight(node);
}

// Null stands for an empty text on either side. Trees whose heights differ by at most one need no
// descent and get a common parent, or become one leaf if they are small enough.
NodePtr join(const NodePtr &left, const NodePtr &right)
{
    if (!left)
        return right;
    if (!right)
        return left;
    if (left->height > right->height + 1)
        return joinRight(left, right);
    if (right->height > left->height + 1)
        return joinLeft(left, right);
    return mergeOrNode(left, right);
}

// The range must not be empty. Halving keeps the sides within one leaf of each other, so their
// heights differ by at most one: 5 leaves split into 2 and 3, with heights 1 and 2.
NodePtr buildBalanced(const std::vector<NodePtr> &leaves, size_t begin, size_t end)
{
    if (end - begin == 1)
        return leaves[begin];
    const size_t middle = begin + (end - begin) / 2;
    return makeNode(buildBalanced(leaves, begin, middle), buildBalanced(leaves, middle, end));
}

// A text of 2000 single-byte characters gives leaves of 768, 768 and 464 bytes. Stopping the
// back-up at `at + 1` makes each round advance, even over a long run of continuation bytes.
NodePtr build(std::string_view text)
{
    std::vector<NodePtr> leaves;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(at + buildLeaf, text.size());
        // Never inside a code point: back up to the start of the one cut.
        while (end < text.size() && end > at + 1 && (uint8_t(text[end]) & 0xC0) == 0x80)
            --end;
        leaves.push_back(makeLeaf(std::string(text.substr(at, end - at))));
        at = end;
    }
    return leaves.empty() ? nullptr : buildBalanced(leaves, 0, leaves.size());
}

// Returns the first `at` characters and the rest. Cuts at the edges return the node itself with a
// null partner, so no empty leaf arises.
std::pair<NodePtr, NodePtr> split(const NodePtr &node, uint64_t at)
{
    if (at == 0)
        return {nullptr, node};
    if (at >= node->chars)
        return {node, nullptr};
    if (node->isLeaf()) {
        const size_t offset = utf8::byteOffset(node->text, at);
        return {makeLeaf(node->text.substr(0, offset)), makeLeaf(node->text.substr(offset))};
    }
    const uint64_t leftChars = node->left->chars;
    if (at <= leftChars) {
        auto [a, b] = split(node->left, at);
        // What was cut off on the inner side may be much lower than its neighbour, so it goes
        // through join() and not makeNode().
        return {std::move(a), join(b, node->right)};
    }
    auto [a, b] = split(node->right, at - leftChars);
    return {join(node->left, a), std::move(b)};
}

// The common edit, typing: the text fits into the leaf at `at`. The path to
// the leaf is copied and the heights stay; null when it does not fit.
NodePtr insertInLeaf(const NodePtr &node, uint64_t at, std::string_view text)
{
    if (node->isLeaf()) {
        // A leaf of 1000 bytes takes 24 more, but not 25.
        if (node->bytes + text.size() > maxLeaf)
            return nullptr;
        std::string joined = node->text;
        joined.insert(utf8::byteOffset(joined, at), text);
        return makeLeaf(std::move(joined));
    }
    const uint64_t leftChars = node->left->chars;
    // A position on the border belongs to the left side, so typing goes on at the end of the leaf
    // before it.
    if (at <= leftChars) {
        NodePtr left = insertInLeaf(node->left, at, text);
        return left ? makeNode(std::move(left), node->right) : nullptr;
    }
    NodePtr right = insertInLeaf(node->right, at - leftChars, text);
    return right ? makeNode(node->left, std::move(right)) : nullptr;
}

// A removal inside one leaf that leaves some of it; null otherwise.
NodePtr removeInLeaf(const NodePtr &node, uint64_t start, uint64_t end)
{
    if (node->isLeaf()) {
        // Removing the whole leaf would leave an empty one, so remove() has to take it out by
        // splitting.
        if (start == 0 && end == node->chars)
            return nullptr;
        const size_t from = utf8::byteOffset(node->text, start);
        // The second offset is counted from the first, so the part before the range is not scanned
        // twice.
        const size_t to = from + utf8::byteOffset(std::string_view(node->text).substr(from), end - start);
        std::string rest = node->text;
        rest.erase(from, to - from);
        return makeLeaf(std::move(rest));
    }
    const uint64_t leftChars = node->left->chars;
    if (end <= leftChars) {
        NodePtr left = removeInLeaf(node->left, start, end);
        return left ? makeNode(std::move(left), node->right) : nullptr;
    }
    if (start >= leftChars) {
        NodePtr right = removeInLeaf(node->right, start - leftChars, end - leftChars);
        return right ? makeNode(node->left, std::move(right)) : nullptr;
    }
    // The range reaches into both children, so no single leaf holds it.
    return nullptr;
}

void appendAll(const Node &node, std::string &out)
{
    if (node.isLeaf()) {
        out += node.text;
        return;
    }
    appendAll(*node.left, out);
    appendAll(*node.right, out);
}

void appendRange(const Node &node, uint64_t start, uint64_t end, std::string &out)
{
    if (start >= end)
        return;
    // A fully covered subtree is copied whole, without looking for offsets in its leaves.
    if (start == 0 && end == node.chars) {
        appendAll(node, out);
        return;
    }
    if (node.isLeaf()) {
        const std::string_view text = node.text;
        const size_t from = utf8::byteOffset(text, start);
        const size_t to = from + utf8::byteOffset(text.substr(from), end - start);
        out.append(text.substr(from, to - from));
        return;
    }
    const uint64_t leftChars = node.left->chars;
    // With 10 characters on the left, the range 8 to 15 becomes 8 to 10 there and 0 to 5 on the
    // right.
    if (start < leftChars)
        appendRange(*node.left, start, std::min(end, leftChars), out);
    if (end > leftChars)
        appendRange(*node.right, std::max(start, leftChars) - leftChars, end - leftChars, out);
}

} // namespace

Rope::Rope(std::string_view text) : _root(build(text)) {}

uint64_t Rope::lenBytes() const
{
    return _root ? _root->bytes : 0;
}

uint64_t Rope::lenChars() const
{
    return _root ? _root->chars : 0;
}

uint64_t Rope::lenLines() const
{
    // A line break at the end opens one more, empty line: `a\n` has two lines, and an empty text
    // has one.
    return (_root ? _root->newlines : 0) + 1;
}

// Recomputes the totals of each leaf and compares sums and heights at each inner node, so its cost
// grows with the whole text. The lambda receives itself as an argument in order to recurse.
bool Rope::isWellFormed() const
{
    const auto check = [](const auto &self, const Node &node) -> bool {
        if (node.isLeaf()) {
            return node.height == 0 && !node.text.empty() && node.text.size() <= maxLeaf
                   && node.bytes == node.text.size() && node.chars == utf8::countChars(node.text)
                   && node.newlines == uint64_t(std::count(node.text.begin(), node.text.end(), '\n'));
        }
        if (!node.right)
            return false;
        const Node &l = *node.left;
        const Node &r = *node.right;
        return std::abs(l.height - r.height) <= 1 && node.height == 1 + std::max(l.height, r.height)
               && node.bytes == l.bytes + r.bytes && node.chars == l.chars + r.chars
               && node.newlines == l.newlines + r.newlines && self(self, l) && self(self, r);
    };
    return !_root || check(check, *_root);
}

// A position past the end appends, both in insertInLeaf() and after split().
Rope Rope::insert(uint64_t at, std::string_view text) const
{
    if (text.empty())
        return *this;
    if (!_root)
        return Rope(text);
    if (NodePtr root = insertInLeaf(_root, at, text))
        return Rope(std::move(root));
    auto [left, right] = split(_root, at);
    return Rope(join(join(left, build(text)), right));
}

// For a range that is not empty, `start` must be below lenChars(), because the helpers follow the
// nodes without testing for null.
Rope Rope::remove(uint64_t start, uint64_t end) const
{
    if (start >= end)
        return *this;
    if (start == 0 && end == lenChars())
        return Rope();
    if (NodePtr root = removeInLeaf(_root, start, end))
        return Rope(std::move(root));
    auto [left, rest] = split(_root, start);
    // `rest` begins at `start`, so the second cut is relative: removing 3 to 7 cuts at 3, then at
    // 4.
    return Rope(join(left, split(rest, end - start).second));
}

// An end past the text is cut off at the last leaf, and an empty or reversed range gives an empty
// string.
std::string Rope::slice(uint64_t start, uint64_t end) const
{
    std::string out;
    if (_root && start < end)
        appendRange(*_root, start, end, out);
    return out;
}

std::string Rope::text() const
{
    std::string out;
    if (_root) {
        out.reserve(_root->bytes);
        appendAll(*_root, out);
    }
    return out;
}

uint64_t Rope::charToLine(uint64_t at) const
{
    if (!_root)
        return 0;
    uint64_t line = 0;
    const Node *node = _root.get();
    while (!node->isLeaf()) {
        if (at <= node->left->chars) {
            node = node->left.get();
        } else {
            line += node->left->newlines;
            at -= node->left->chars;
            node = node->right.get();
        }
    }
    const std::string_view text = node->text;
    const std::string_view before = text.substr(0, utf8::byteOffset(text, at));
    return line + uint64_t(std::count(before.begin(), before.end(), '\n'));
}

uint64_t Rope::lineToChar(uint64_t line) const
{
    if (line == 0 || !_root)
        return 0;
    // A line past the last one maps to the end of the text.
    if (line > _root->newlines)
        return _root->chars;
    // The character after the line's preceding line break, the line-th one.
    uint64_t chars = 0;
    uint64_t breaks = line;
    const Node *node = _root.get();
    while (!node->isLeaf()) {
        // `breaks` stays at least 1 and counts the breaks still to pass within the current
        // subtree.
        if (breaks <= node->left->newlines) {
            node = node->left.get();
        } else {
            breaks -= node->left->newlines;
            chars += node->left->chars;
            node = node->right.get();
        }
    }
    const std::string_view text = node->text;
    size_t at = 0;
    // Needs no bound: the totals guarantee that this leaf holds at least `breaks` line breaks.
    for (;; ++at) {
        if (text[at] == '\n' && --breaks == 0)
            break;
    }
    return chars + utf8::countChars(text.substr(0, at + 1));
}

// The end excludes the line break, hence the step back by one; the last line has none and ends
// with the text.
uint64_t Rope::lineEnd(uint64_t line) const
{
    return line + 1 < lenLines() ? lineToChar(line + 1) - 1 : lenChars();
}

std::string Rope::line(uint64_t line) const
{
    return slice(lineToChar(line), lineEnd(line));
}

std::vector<std::string> Rope::lines(uint64_t first, uint64_t end) const
{
    std::vector<std::string> out;
    if (first >= end)
        return out;
    out.reserve(end - first);
    const std::string text = slice(lineToChar(first), lineEnd(end - 1));
    size_t at = 0;
    for (;;) {
        const size_t brk = text.find('\n', at);
        if (brk == std::string::npos) {
            // The slice ends before the break of its last line, so what follows the last break
            // found is that line, possibly empty.
            out.emplace_back(text.substr(at));
            return out;
        }
        out.emplace_back(text.substr(at, brk - at));
        at = brk + 1;
    }
}

} // namespace tenlowlib

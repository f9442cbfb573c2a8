#pragma once

// The least a lazy dependency graph does for one change, as a yardstick for
// the cell layer: it keeps the cells' promises and nothing else. A change
// marks what lies downstream (nothing is computed yet); delivering to a
// listener pulls its cell up to date, each stale cell first confirming that
// what it watches really changed; a build runs through a type-erased function
// and records its watch again (a build may watch other cells next time); an
// equal result stops the change there. It has none of the rest: no lifetimes
// or disposal, no failures, no scopes, keys or overrides, no builds that
// outlive their call, no cycle check, and every node sits in one array.

#include <cstdint>
#include <functional>
#include <vector>

namespace minimalgraph {

class Graph;

struct Node
{
    enum class State : std::uint8_t { clean, check, dirty };

    State state = State::clean;
    bool effect = false;
    bool queued = false;
    std::uint64_t version = 0;
    int value = 0;
    // The one watch of the last build and the version it saw.
    Node *watched = nullptr;
    std::uint64_t seenVersion = 0;
    std::vector<Node *> dependents;
    std::function<int(Graph &, Node &)> build;
    std::function<void(int)> listener;
};

class Graph
{
public:
    explicit Graph(std::size_t capacity) { _nodes.reserve(capacity); }

    Node &source() { return add({}, nullptr); }
    Node &derived(std::function<int(Graph &, Node &)> build, Node &first)
    {
        Node &node = add(std::move(build), &first);
        rebuild(node);
        return node;
    }
    void listen(Node &target, std::function<void(int)> callback)
    {
        Node &node = add({}, &target);
        node.effect = true;
        node.listener = std::move(callback);
        node.seenVersion = target.version;
    }

    // What a build calls: the watched value, the watch recorded again.
    int watch(Node &self, Node &target)
    {
        if (self.watched != &target) {
            self.watched = &target;
            target.dependents.push_back(&self);
        }
        self.seenVersion = target.version;
        return target.value;
    }

    void set(Node &source, int value)
    {
        if (source.value == value)
            return;
        source.value = value;
        ++source.version;
        mark(source);
        for (Node *effect : _effects) {
            effect->queued = false;
            pull(*effect);
        }
        _effects.clear();
    }

private:
    Node &add(std::function<int(Graph &, Node &)> build, Node *watched)
    {
        Node &node = _nodes.emplace_back();
        node.build = std::move(build);
        node.watched = watched;
        if (watched)
            watched->dependents.push_back(&node);
        return node;
    }

    void mark(Node &changed)
    {
        _stack.push_back(&changed);
        while (!_stack.empty()) {
            Node *node = _stack.back();
            _stack.pop_back();
            for (Node *dependent : node->dependents) {
                if (dependent->state != Node::State::clean)
                    continue;
                dependent->state = Node::State::check;
                if (!dependent->effect)
                    _stack.push_back(dependent);
                else if (!dependent->queued) {
                    dependent->queued = true;
                    _effects.push_back(dependent);
                }
            }
        }
    }

    void pull(Node &root)
    {
        _stack.push_back(&root);
        while (!_stack.empty()) {
            Node *node = _stack.back();
            if (node->state == Node::State::clean) {
                _stack.pop_back();
                continue;
            }
            if (node->state == Node::State::check) {
                Node *watched = node->watched;
                if (watched->state != Node::State::clean) {
                    _stack.push_back(watched);
                    continue;
                }
                node->state = watched->version != node->seenVersion ? Node::State::dirty : Node::State::clean;
                if (node->state == Node::State::clean) {
                    _stack.pop_back();
                    continue;
                }
            }
            rebuild(*node);
            _stack.pop_back();
        }
    }

    void rebuild(Node &node)
    {
        node.state = Node::State::clean;
        if (node.effect) {
            node.seenVersion = node.watched->version;
            node.listener(node.watched->value);
            return;
        }
        const int next = node.build(*this, node);
        if (next != node.value) {
            node.value = next;
            ++node.version;
        }
    }

    std::vector<Node> _nodes;
    std::vector<Node *> _stack;
    std::vector<Node *> _effects;
};

} // namespace minimalgraph

#pragma once

// A keyed set of watching parts, for painted lists whose rows each watch
// cells of their own: the list syncs the set to the keys of the rows in view
// (and a margin), so a part opens when its row comes into view and ends when
// the row leaves, and only the rows in view hold subscriptions.
//
// A part runs at once when it opens. After a change it is not run in the
// delivery: the first change since the last flush calls `schedule` (the
// owner asks for a frame), and `flush()` then runs every part that a change
// reached, once however many changes came.
//
//   KeyedParts<QString> parts(container, [this](const QString &key, cells::Ref &ref) {
//       setLive(key, proxyCardLive(ref, keyOf(key)));
//   }, [this] { requestFrame([this] { parts.flush(); }); });
//   parts.sync(keysInView);
//
// Held as a member of its owner, after what its parts touch, so that the
// parts end first.

#include "platform/cells/cells.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace cells {

template <class Key>
class KeyedParts final
{
public:
    using Part = std::function<void(const Key &, Ref &)>;

    KeyedParts(ProviderContainer &container, Part part, std::function<void()> schedule)
        : _container(container)
        , _part(std::move(part))
        , _schedule(std::move(schedule))
    {
    }
    ~KeyedParts() { clear(); }
    KeyedParts(const KeyedParts &) = delete;
    KeyedParts &operator=(const KeyedParts &) = delete;

    // Replaces what a change asks of the owner (for owners that know their
    // scheduler only once the set exists).
    void setSchedule(std::function<void()> schedule) { _schedule = std::move(schedule); }

    // Opens the parts of keys not held yet (in the given order) and ends
    // those of keys not given. Answers the keys opened.
    std::vector<Key> sync(const std::vector<Key> &keys)
    {
        std::map<Key, bool> wanted;
        for (const Key &key : keys)
            wanted.emplace(key, true);
        for (auto it = _parts.begin(); it != _parts.end();) {
            if (wanted.count(it->first)) {
                ++it;
                continue;
            }
            it->second->effect.close();
            it = _parts.erase(it);
        }
        std::vector<Key> opened;
        for (const Key &key : keys) {
            if (_parts.count(key))
                continue;
            auto entry = std::make_unique<Entry>();
            Entry *raw = entry.get();
            _parts.emplace(key, std::move(entry));
            raw->effect = _container.deferredEffect([this, key](Ref &ref) { _part(key, ref); },
                                                    [this] { changed(); });
            opened.push_back(key);
        }
        return opened;
    }

    // Runs the parts that a change reached since they last ran.
    void flush()
    {
        _pending = false;
        std::vector<Key> due;
        for (const auto &[key, entry] : _parts) {
            if (entry->effect.isScheduled())
                due.push_back(key);
        }
        for (const Key &key : due) {
            // A part may sync the set again; a key gone since is skipped.
            const auto it = _parts.find(key);
            if (it != _parts.end())
                it->second->effect.runNow();
        }
    }

    // Ends every part; the parts of one set do not depend on each other.
    void clear()
    {
        for (auto &[key, entry] : _parts)
            entry->effect.close();
        _parts.clear();
        _pending = false;
    }

    [[nodiscard]] bool contains(const Key &key) const { return _parts.count(key) > 0; }
    [[nodiscard]] std::size_t size() const { return _parts.size(); }
    // A flush has been asked for and not yet run.
    [[nodiscard]] bool pending() const { return _pending; }

private:
    struct Entry
    {
        DeferredEffect effect;
    };

    void changed()
    {
        if (_pending)
            return;
        _pending = true;
        _schedule();
    }

    ProviderContainer &_container;
    Part _part;
    std::function<void()> _schedule;
    std::map<Key, std::unique_ptr<Entry>> _parts;
    bool _pending = false;
};

} // namespace cells

/*
 * Finds a row's layout by its key, moves that entry to the front, and lays it out again in place
 * when width, direction or drawn content differ. The look is checked before the entry. The list
 * holds the entries and the hash points into it, so both must change together; a returned
 * reference lasts until a later call replaces or evicts that entry.
 */
#include "app/widgets/lists/record_layout_cache.h"

#include "platform/ui/look/look.h"

#include <algorithm>

RecordLayoutCache::RecordLayoutCache(std::size_t capacity)
    : _capacity(std::max<std::size_t>(1, capacity))
{
}

const RecordLayout &RecordLayoutCache::layoutOf(const RecordContent &content, double width, const ui::Look &look,
                                                Qt::LayoutDirection direction)
{
    return find(content, width, look, direction);
}

const RecordLayout &RecordLayoutCache::anyDirectionOf(const RecordContent &content, double width,
                                                      const ui::Look &look)
{
    return find(content, width, look, std::nullopt);
}

void RecordLayoutCache::clear()
{
    _index.clear();
    _entries.clear();
    _theme.reset();
}

void RecordLayoutCache::follow(const ui::Look &look)
{
    // Colours and fonts are baked into the laid-out lines.
    if (_theme && _textScale == look.textScale() && *_theme == look.theme())
        return;
    _index.clear();
    _entries.clear();
    _theme = look.theme();
    _textScale = look.textScale();
}

const RecordLayout &RecordLayoutCache::find(const RecordContent &content, double width, const ui::Look &look,
                                            std::optional<Qt::LayoutDirection> direction)
{
    follow(look);
    const Qt::LayoutDirection wanted = direction.value_or(Qt::LeftToRight);
    if (const auto found = _index.constFind(content.key); found != _index.cend()) {
        const Entries::iterator entry = *found;
        // Splicing moves the node without copying it, so the iterator kept in `_index` stays
        // valid.
        _entries.splice(_entries.begin(), _entries, entry);
        if (entry->width == width && (!direction || entry->direction == *direction)
            && drawnAlike(entry->content, content))
            return entry->layout;
        // The lines that did not change keep their layout (a poll changes a
        // connection's speed and time, not its host).
        RecordLayout next
            = RecordLayout::of(content, width, look, wanted, RecordLayout::Previous{entry->content, entry->layout});
        // `Previous` was given the entry's content and layout, so both are replaced only after the
        // new layout is made.
        entry->layout = std::move(next);
        entry->content = content;
        entry->width = width;
        entry->direction = wanted;
        return entry->layout;
    }
    _entries.push_front({content.key, content, width, wanted, RecordLayout::of(content, width, look, wanted)});
    _index.insert(content.key, _entries.begin());
    // The new entry is at the front and the capacity is at least 1, so it is never the one
    // evicted.
    while (_entries.size() > _capacity) {
        _index.remove(_entries.back().key);
        _entries.pop_back();
    }
    return _entries.front().layout;
}

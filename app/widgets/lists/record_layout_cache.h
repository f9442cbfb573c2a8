#pragma once

// The laid-out texts of painted record rows, kept between paints and hit
// tests: a row's layout is made once per (drawn content, width, direction,
// look) and used again until one of them changes. Laying out a record's
// body lines is most of what painting a row costs; a scroll step or a
// pointer move over a list of thousands of connections otherwise lays out
// every row in view again.
//
// One entry per row key, the most recently used kept up to `capacity`
// (rows in view and a few screens around them). A new look (theme, fonts
// or text scale) drops every entry.
//
//   const RecordLayout &layout = _layouts.layoutOf(content, width, look, direction);

#include "app/widgets/lists/record_rows.h"

#include "platform/ui/look/theme_context.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <list>
#include <optional>

class RecordLayoutCache final
{
public:
    static constexpr std::size_t kDefaultCapacity = 256;

    explicit RecordLayoutCache(std::size_t capacity = kDefaultCapacity);

    // The layout of `content` at `width` in `direction`, made again only
    // when the row's drawn content, the width, the direction or the look
    // differ from the kept one; made again, it keeps the kept body and
    // footer lines that did not change.
    [[nodiscard]] const RecordLayout &layoutOf(const RecordContent &content, double width, const ui::Look &look,
                                               Qt::LayoutDirection direction);
    // For measuring and hit tests, which do not know the direction: the kept
    // layout at `width` in whichever direction it was last painted (the
    // height does not depend on it), else a left-to-right one.
    [[nodiscard]] const RecordLayout &anyDirectionOf(const RecordContent &content, double width,
                                                     const ui::Look &look);

    [[nodiscard]] std::size_t size() const { return std::size_t(_index.size()); }
    void clear();

private:
    struct Entry
    {
        QString key;
        // The content as drawn (its callbacks are not compared).
        RecordContent content;
        double width = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        RecordLayout layout;
    };
    using Entries = std::list<Entry>;

    const RecordLayout &find(const RecordContent &content, double width, const ui::Look &look,
                             std::optional<Qt::LayoutDirection> direction);
    // Drops every entry when `look` is not the look they were made in.
    void follow(const ui::Look &look);

    std::size_t _capacity;
    // Most recently used first.
    Entries _entries;
    QHash<QString, Entries::iterator> _index;
    std::optional<ui::ThemeContext> _theme;
    double _textScale = 0;
};

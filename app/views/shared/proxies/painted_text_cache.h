#pragma once

// Laid-out lines of text for painters that draw many rows on one canvas
// (proxy cards, group headers): each text is laid out once per style slot,
// width, text scale and colour, and kept until the cache is full, when it
// starts again from nothing.
//
//   const TextBlock &name = texts.get({proxy.name, kName, width, scale}, style, 2, true);
//   name.paint(painter, origin, colour);

#include "app/widgets/text/text_block.h"

#include <QHash>
#include <QRgb>
#include <QString>

#include <memory>

namespace ui {
struct TextStyle;
}

class PaintedTextCache final
{
public:
    struct Key
    {
        QString text;
        // The painter's own slot for the style the text is set in.
        int style = 0;
        int width = 0;
        double scale = 1;
        QRgb colour = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };

    explicit PaintedTextCache(qsizetype limit)
        : _limit(limit)
    {
    }

    // The text of `key` in `style`, cut with an ellipsis after `maxLines`;
    // `emoji` sets its emoji in the colour-emoji family.
    [[nodiscard]] const TextBlock &get(const Key &key, const ui::TextStyle &style, int maxLines, bool emoji) const;
    // Layouts made so far (the cache's misses).
    [[nodiscard]] int layoutCount() const { return _layouts; }

private:
    qsizetype _limit;
    mutable QHash<Key, std::shared_ptr<TextBlock>> _texts;
    mutable int _layouts = 0;
};

size_t qHash(const PaintedTextCache::Key &key, size_t seed);

/*
 * Returns the stored layout for a key, or lays the text out and stores it.
 */
#include "app/views/shared/proxies/painted_text_cache.h"

#include "app/widgets/text/text.h"

#include <algorithm>

size_t qHash(const PaintedTextCache::Key &key, size_t seed)
{
    return qHashMulti(seed, key.text, key.style, key.width, key.scale, key.colour);
}

const TextBlock &PaintedTextCache::get(const Key &key, const ui::TextStyle &style, int maxLines, bool emoji) const
{
    // A hit ignores `style`, `maxLines` and `emoji`, so these must be the same for every call with
    // an equal key.
    if (const auto it = _texts.constFind(key); it != _texts.constEnd())
        return **it;
    // Clearing frees the blocks, so a returned reference holds only until a later miss.
    if (_texts.size() >= _limit)
        _texts.clear();
    auto block = std::make_shared<TextBlock>();
    TextBlock::Request request{.text = key.text,
                               .style = style,
                               .textScale = key.scale,
                               .maxLines = maxLines,
                               .ellipsis = true};
    if (emoji)
        request.formats = EmojiText::spansOf(key.text, std::nullopt);
    block->layOut(request, std::max(0, key.width));
    ++_layouts;
    return **_texts.insert(key, std::move(block));
}

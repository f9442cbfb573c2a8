#pragma once

// A painted list handed a whole new list of items each time its data
// changes (the live connections, every second), which works out by key what
// changed: rows of new keys grow and fade in, rows of gone keys shrink and
// fade out in place (a run of them stays before the next kept row, or at
// the end), kept rows take their new item and, when they were in view,
// slide from their old place to the new one. All entering and leaving rows
// share one transition; a change during it settles it at once first, and a
// change of more than 50 rows added and removed is applied without motion.
//
// A new list is told by identity: the owner hands a shared immutable list,
// and the same list object again changes nothing. Repeated keys in a list
// are dropped before the diff (the first occurrence wins), logged at debug.
//
//   auto *list = new KeyedAnimatedList<RecordContent>(
//       [](const RecordContent &r) { return r.key; }, std::make_shared<RecordRowPainter>());
//   list->setItems(std::make_shared<const std::vector<RecordContent>>(rows));

#include "app/widgets/style/list_row_style.h"
#include "app/widgets/lists/painted_list.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class AnimationController;
} // namespace ui

class KeyedAnimatedListBase : public PaintedList
{
public:
    enum class Phase { settled, entering, leaving };

    struct Entry
    {
        QString key;
        std::shared_ptr<const void> item;
        Phase phase = Phase::settled;
    };

    explicit KeyedAnimatedListBase(QWidget *parent = nullptr, ScrollController *controller = nullptr,
                                   std::shared_ptr<const ui::ScrollPhysics> physics = nullptr);
    ~KeyedAnimatedListBase() override;

    [[nodiscard]] const std::vector<Entry> &entries() const { return _entries; }
    [[nodiscard]] int generation() const { return _generation; }
    [[nodiscard]] double transitionValue() const;
    [[nodiscard]] bool isTransitioning() const;
    // The length of the enter, leave and slide motions (300 ms).
    void setDuration(std::chrono::milliseconds duration);
    [[nodiscard]] std::chrono::milliseconds duration() const { return _duration; }
    // The translation the row of `key` is drawn with now (0 when none).
    [[nodiscard]] double translationOf(const QString &key) const;
    [[nodiscard]] bool isSliding(const QString &key) const { return _slides.contains(key); }
    // Leaving rows are no longer offered to a screen reader.
    [[nodiscard]] std::vector<int> heldBackRows() const override;

protected:
    // The items of a new list, by key, in display order.
    struct NextItem
    {
        QString key;
        std::shared_ptr<const void> item;
    };
    void applyItems(std::vector<NextItem> next);
    // Tells whether two items are equal, so that a kept row whose item did
    // not change is not measured again; without one every new item counts
    // as changed.
    void setSameItem(std::function<bool(const void *, const void *)> same) { _sameItem = std::move(same); }
    [[nodiscard]] const void *itemAt(int row) const { return _entries[std::size_t(row)].item.get(); }

    [[nodiscard]] PaintedRowMotion rowMotion(int row) const override;
    [[nodiscard]] std::vector<int> displacedRows() const override;
    void animationTick() override;

private:
    class EntriesModel;
    struct Slide
    {
        double start = 0;
        // Set at the first frame after the change: the slide is held at its
        // start until then.
        std::optional<std::chrono::microseconds> startedAt;
    };

    void replaceItems(std::vector<NextItem> next);
    // Keys of `next` shown now with an item that is not the same.
    [[nodiscard]] QSet<QString> changedKeys(const std::vector<Entry> &next) const;
    void notifyChanged(const QSet<QString> &keys);
    void settle();
    void transitionTicked();
    void captureOffsets();
    void startSlides();
    [[nodiscard]] double slideTranslation(const Slide &slide) const;
    void reindex();

    std::unique_ptr<EntriesModel> _model;
    std::vector<Entry> _entries;
    QHash<QString, int> _rowOfKey;
    int _generation = 0;
    bool _started = false;
    std::chrono::milliseconds _duration = defaultKeyedList.duration;
    std::unique_ptr<ui::AnimationController> _transition;
    QHash<QString, Slide> _slides;
    // Content offsets of the rows in view, taken before a change.
    QHash<QString, double> _pendingFrom;
    // Rows entering or leaving in the running transition.
    std::vector<int> _moving;
    std::function<bool(const void *, const void *)> _sameItem;
};

// Paints the items of a KeyedAnimatedList<T>; the same calls as
// PaintedRowPainter over the item itself.
template <class T>
class KeyedRowPainter
{
public:
    virtual ~KeyedRowPainter() = default;
    [[nodiscard]] virtual double measure(const T &item, double width, const ui::Look &look) const = 0;
    virtual void paint(QPainter &painter, const T &item, const PaintedRowState &state, const ui::Look &look) const = 0;
    [[nodiscard]] virtual int partAt(const T &, QSizeF, QPointF, const ui::Look &) const { return 0; }
    [[nodiscard]] virtual std::vector<int> focusParts(const T &, double, const ui::Look &) const { return {0}; }
    virtual void activate(const T &, int) const {}
    [[nodiscard]] virtual QString toolTip(const T &, int) const { return {}; }
    [[nodiscard]] virtual QString accessibleName(const T &, int) const { return {}; }
    [[nodiscard]] virtual QString accessibleDescription(const T &, int) const { return {}; }
    [[nodiscard]] virtual QAccessible::Role accessibleRole(const T &, int) const { return QAccessible::Button; }
};

template <class T>
class KeyedAnimatedList final : public KeyedAnimatedListBase
{
public:
    using Items = std::shared_ptr<const std::vector<T>>;
    using KeyOf = std::function<QString(const T &)>;

    KeyedAnimatedList(KeyOf keyOf, std::shared_ptr<const KeyedRowPainter<T>> painter, QWidget *parent = nullptr,
                      ScrollController *controller = nullptr,
                      std::shared_ptr<const ui::ScrollPhysics> physics = nullptr)
        : KeyedAnimatedListBase(parent, controller, std::move(physics))
        , _keyOf(std::move(keyOf))
    {
        setPainter(std::make_shared<Adapter>(this, std::move(painter)));
        if constexpr (std::equality_comparable<T>)
            setSameItem([](const T &a, const T &b) { return a == b; });
    }

    // A list object other than the last one is new data; the same one again
    // changes nothing, even if it was changed in place.
    void setItems(Items items)
    {
        if (items == _items)
            return;
        _items = std::move(items);
        std::vector<NextItem> next;
        if (_items) {
            next.reserve(_items->size());
            for (const T &item : *_items)
                next.push_back({_keyOf(item), std::shared_ptr<const void>(_items, &item)});
        }
        applyItems(std::move(next));
    }
    [[nodiscard]] const Items &items() const { return _items; }
    // Tells when a new item shows the same as the old one (items whose
    // equality includes what is not drawn, such as callbacks); such a row
    // is neither measured nor painted again.
    void setSameItem(std::function<bool(const T &, const T &)> same)
    {
        KeyedAnimatedListBase::setSameItem([same = std::move(same)](const void *a, const void *b) {
            return same(*static_cast<const T *>(a), *static_cast<const T *>(b));
        });
    }
    [[nodiscard]] const T &item(int row) const { return *static_cast<const T *>(itemAt(row)); }

private:
    class Adapter final : public PaintedRowPainter
    {
    public:
        Adapter(const KeyedAnimatedList *list, std::shared_ptr<const KeyedRowPainter<T>> painter)
            : _list(list)
            , _painter(std::move(painter))
        {
        }
        double measure(const QModelIndex &index, double width, const ui::Look &look) const override
        {
            return _painter->measure(_list->item(index.row()), width, look);
        }
        void paint(QPainter &painter, const QModelIndex &index, const PaintedRowState &state,
                   const ui::Look &look) const override
        {
            _painter->paint(painter, _list->item(index.row()), state, look);
        }
        int partAt(const QModelIndex &index, QSizeF size, QPointF at, const ui::Look &look) const override
        {
            return _painter->partAt(_list->item(index.row()), size, at, look);
        }
        std::vector<int> focusParts(const QModelIndex &index, double width, const ui::Look &look) const override
        {
            return _painter->focusParts(_list->item(index.row()), width, look);
        }
        void activate(const QModelIndex &index, int part) const override
        {
            _painter->activate(_list->item(index.row()), part);
        }
        QString toolTip(const QModelIndex &index, int part) const override
        {
            return _painter->toolTip(_list->item(index.row()), part);
        }
        QString accessibleName(const QModelIndex &index, int part) const override
        {
            const QString name = _painter->accessibleName(_list->item(index.row()), part);
            return name.isEmpty() ? PaintedRowPainter::accessibleName(index, part) : name;
        }
        QString accessibleDescription(const QModelIndex &index, int part) const override
        {
            return _painter->accessibleDescription(_list->item(index.row()), part);
        }
        QAccessible::Role accessibleRole(const QModelIndex &index, int part) const override
        {
            return _painter->accessibleRole(_list->item(index.row()), part);
        }

    private:
        const KeyedAnimatedList *_list;
        std::shared_ptr<const KeyedRowPainter<T>> _painter;
    };

    KeyOf _keyOf;
    Items _items;
};

#pragma once

// Small keyed lists whose rows animate in and out (the option lists of the
// editors).
//
// - EntryTransitions: one enter and leave animation per key; leaving
//   entries stay where they were (keyedruns::keepLeaving, the rule of the
//   keyed animated list) until their animation ends, then `onLeft(key)`
//   runs as a microtask. It also hands out each shown entry's place in its
//   section (start, middle, end, startAndEnd) for corners and separators.
// - EntryTransition: a row that opens its space and then fades in, or fades
//   out and then closes; the fade is painted from a snapshot of the row, the
//   size follows the row's height; it ignores the pointer while leaving.
// - AnimatedEntries: a column of keyed row widgets on them.
// - generateAnimatedSection: a grouped section (header, rows, footer) whose
//   rows animate.
//
//   auto *section = generateAnimatedSection({{"a", rowA}, {"b", rowB}}, texts.rules());
//   section->setChildren({{"a", newRowA}});   // b fades out and closes

#include "app/enum/ui_enums.h"
#include "app/widgets/lists/keyed_runs.h"
#include "platform/ui/controls/view.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ItemPositionProvider;
class ListFooter;
class ListHeader;
class QVBoxLayout;

namespace ui {
class Animation;
class AnimationController;
} // namespace ui

class EntryTransitions final
{
public:
    EntryTransitions(QWidget *owner, std::function<void(const QString &key)> onLeft);
    ~EntryTransitions();
    EntryTransitions(const EntryTransitions &) = delete;
    EntryTransitions &operator=(const EntryTransitions &) = delete;

    // The list to show: `next` with the leaving items of `previous` kept in
    // place. Gone keys leave; new keys (and leaving keys that came back)
    // run forward from where they are.
    template <class T, class KeyOf>
    [[nodiscard]] QList<T> sync(const QList<T> &previous, const QList<T> &next, KeyOf keyOf,
                                std::chrono::milliseconds duration)
    {
        QStringList previousKeys;
        QStringList nextKeys;
        for (const T &item : previous)
            previousKeys.append(keyOf(item));
        for (const T &item : next)
            nextKeys.append(keyOf(item));
        syncKeys(previousKeys, nextKeys, duration);
        return keyedruns::keepLeaving(previous, next, keyOf);
    }
    void syncKeys(const QStringList &previous, const QStringList &next, std::chrono::milliseconds duration);

    void leave(const QString &key, std::chrono::milliseconds duration);
    [[nodiscard]] bool isLeaving(const QString &key) const { return _leaving.contains(key); }
    // The key's controller, or null.
    [[nodiscard]] ui::AnimationController *animationOf(const QString &key) const;
    // The placed position, middle when none.
    [[nodiscard]] ItemPosition positionOf(const QString &key) const;
    // Places the keys that are not leaving; `trailing` rows follow them in
    // the same block. Leaving keys keep the place they had.
    void place(const QStringList &keys, int trailing = 0);
    void dispose();

private:
    ui::AnimationController *create(const QString &key, double value);

    QWidget *_owner;
    std::function<void(const QString &)> _onLeft;
    QHash<QString, std::shared_ptr<ui::AnimationController>> _controllers;
    QSet<QString> _leaving;
    QHash<QString, ItemPosition> _positions;
    // Context of the queued hand-overs: they are skipped once this goes.
    std::unique_ptr<QObject> _alive;
};

// One row in its transition. Without an animation it shows the row as is.
class EntryTransition final : public ui::View
{
public:
    EntryTransition(QWidget *child, QWidget *parent = nullptr);

    void setAnimation(ui::Animation *animation, bool leaving);
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] bool isLeaving() const { return _leaving; }
    // The share of the row's height shown (ease-in-out cubic of the
    // animation) and the opacity (the animation's second half).
    [[nodiscard]] double sizeFactor() const;
    [[nodiscard]] double opacity() const;

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] double value() const;
    [[nodiscard]] int childHeight(int width) const;
    void animated();

    QPointer<QWidget> _child;
    QPointer<ui::Animation> _animation;
    QMetaObject::Connection _link;
    bool _leaving = false;
    QPixmap _snapshot;
};

struct AnimatedEntry
{
    QString key;
    QWidget *widget = nullptr;
};

class AnimatedEntries final : public ui::View
{
public:
    // The first children appear at once.
    explicit AnimatedEntries(QList<AnimatedEntry> children, bool grouped = false, QWidget *parent = nullptr);
    ~AnimatedEntries() override;

    // New children (the list takes them); a key already shown takes the new
    // widget in place of its old one.
    void setChildren(QList<AnimatedEntry> children);

    // Shown keys in order, leaving ones included.
    [[nodiscard]] QStringList shownKeys() const;
    [[nodiscard]] EntryTransition *transitionOf(const QString &key) const;
    [[nodiscard]] EntryTransitions &transitions() { return *_transitions; }

private:
    void rebuild();
    void handleLeft(const QString &key);

    bool _grouped;
    std::unique_ptr<EntryTransitions> _transitions;
    QList<AnimatedEntry> _children;
    QList<AnimatedEntry> _entries;
    QHash<QString, EntryTransition *> _rows;
    QHash<QString, ItemPositionProvider *> _positionScopes;
    QVBoxLayout *_column;
};

// A grouped section whose rows animate: a ListHeader when there are rows
// and a title, the rows, a ListFooter when there are rows and a footer.
class AnimatedSection final : public ui::View
{
public:
    AnimatedSection(QList<AnimatedEntry> children, std::optional<QString> title, std::optional<QString> footer,
                    QWidget *parent = nullptr);

    void setChildren(QList<AnimatedEntry> children);
    [[nodiscard]] AnimatedEntries *entries() const { return _entries; }
    [[nodiscard]] ListHeader *header() const { return _header; }
    [[nodiscard]] ListFooter *footer() const { return _footer; }

private:
    void showEnds(bool any);

    ListHeader *_header = nullptr;
    AnimatedEntries *_entries;
    ListFooter *_footer = nullptr;
};

[[nodiscard]] AnimatedSection *generateAnimatedSection(QList<AnimatedEntry> children,
                                                       std::optional<QString> title = std::nullopt,
                                                       std::optional<QString> footer = std::nullopt);

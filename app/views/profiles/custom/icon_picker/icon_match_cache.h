#pragma once

// The icons of all sets scored against a proxy group's name, kept while the
// set list and the name stay. Below 1000 icons they are scored at once; from
// 1000 on one background job scores the plain names while the matches made
// before stay (none the first time), and its answer is kept only while the
// cache lives and the set list and the name are the ones it started from.

#include "app/models/icon_set.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class IconMatchCache
{
public:
    // Scores plain names against a name, off the event loop.
    using Job = std::function<QList<IconIndexMatch>(const QStringList &names, const QString &name)>;
    static constexpr qsizetype kBackgroundFrom = 1000;

    // `onAnswer` runs on the event loop after a background answer was kept
    // (or a failure emptied the matches). Without `job`, `matchIconNames`.
    explicit IconMatchCache(std::function<void()> onAnswer, Job job = {});
    // Later answers are dropped.
    ~IconMatchCache();
    IconMatchCache(const IconMatchCache &) = delete;
    IconMatchCache &operator=(const IconMatchCache &) = delete;

    // The matches for these sets and name; none while the first job runs.
    [[nodiscard]] const std::optional<QList<ScoredIconMatch>> &matchesFor(const QList<IconSet> &sets,
                                                                          const QString &name);

private:
    struct State
    {
        std::optional<QList<ScoredIconMatch>> matches;
        // Counts the inputs; an answer for older ones is dropped.
        int generation = 0;
        bool open = true;
        std::function<void()> onAnswer;
    };

    Job _job;
    std::shared_ptr<State> _state;
    bool _made = false;
    QList<IconSet> _sets;
    QString _name;
};

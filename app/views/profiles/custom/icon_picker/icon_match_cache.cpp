/*
 * Scores icon names against a group's name and keeps the result until the set list or the name
 * differs. Short lists are scored inside `matchesFor`; longer ones go to a spawned coroutine that
 * awaits a background job and passes the outcome to a callback. That callback holds the shared
 * `State` only weakly, so the cache may be destroyed while a job still runs.
 */
#include "app/views/profiles/custom/icon_picker/icon_match_cache.h"

#include "app/common/tasks/background_tasks.h"
#include "app/foundation/text/common_print.h"

#include "platform/cells/task.h"

namespace {

QCoro::Task<QList<IconIndexMatch>> scoreOffLoop(IconMatchCache::Job job, QStringList names, QString name)
{
    return runBackgroundJob(std::move(job), std::move(names), std::move(name));
}

} // namespace

namespace icon_match_cache_detail {

// Takes its arguments by value because it goes on after `matchesFor` has returned. A job that
// throws is logged and ends as an empty optional, so `done` runs either way.
QCoro::Task<> answer(std::function<void(std::optional<QList<IconIndexMatch>>)> done,
                     IconMatchCache::Job job, QStringList names, QString name)
{
    std::optional<QList<IconIndexMatch>> found;
    try {
        QCoro::Task<QList<IconIndexMatch>> scoring = scoreOffLoop(std::move(job), std::move(names), std::move(name));
        found = co_await std::move(scoring);
    } catch (...) {
        commonPrint().log(QStringLiteral("icon match error ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
    done(std::move(found));
}

} // namespace icon_match_cache_detail

IconMatchCache::IconMatchCache(std::function<void()> onAnswer, Job job)
    : _job(job ? std::move(job) : Job([](const QStringList &names, const QString &name) {
        return matchIconNames(names, name);
    }))
    , _state(std::make_shared<State>())
{
    _state->onAnswer = std::move(onAnswer);
}

IconMatchCache::~IconMatchCache()
{
    _state->open = false;
    _state->onAnswer = nullptr;
}

const std::optional<QList<ScoredIconMatch>> &IconMatchCache::matchesFor(const QList<IconSet> &sets,
                                                                        const QString &name)
{
    if (_made && sets == _sets && name == _name)
        return _state->matches;
    _made = true;
    _sets = sets;
    _name = name;
    // Raised for short lists too: a job started as generation 3 must not overwrite matches made as
    // generation 4.
    const int generation = ++_state->generation;

    QList<IconSetIcon> icons;
    for (const IconSet &set : sets)
        icons.append(set.icons);
    if (icons.size() < kBackgroundFrom) {
        _state->matches = IconSetIconsExt::scoreFor(icons, name);
        return _state->matches;
    }
    QStringList names;
    names.reserve(icons.size());
    for (const IconSetIcon &icon : icons)
        names.append(icon.name);
    const std::weak_ptr<State> weak = _state;
    auto done = [weak, generation, icons](std::optional<QList<IconIndexMatch>> found) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || !state->open || state->generation != generation)
            return;
        // A failed job leaves an empty list, not an empty optional, which
        // `IconPickerModel::content` would take for still loading.
        state->matches = found ? IconSetIconsExt::scoredBy(icons, *found) : QList<ScoredIconMatch>();
        if (state->onAnswer)
            state->onAnswer();
    };
    cells::spawn(icon_match_cache_detail::answer(std::move(done), _job, std::move(names), name),
                 QStringLiteral("icon matches"));
    return _state->matches;
}

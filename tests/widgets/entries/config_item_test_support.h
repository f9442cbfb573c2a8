#pragma once

// Option rows in a page pushed over a first page, watching test cells of
// the scene's container; every write is counted and stored in its cell.

#include "app/widgets/config_item.h"

#include "platform/cells/cells.h"
#include "platform/ui/colors.h"
#include "platform/ui/theme_context.h"

#include "tests/widgets/entries/edit_view_test_support.h"

#include <QPainter>
#include <QVBoxLayout>

#include <vector>

namespace configitemtest {

template <class T>
class Stored : public cells::Notifier<T>
{
public:
    T build(cells::Ref &) override { return {}; }
};

inline const cells::NotifierProvider<Stored<QString>> textCell{"configTestText", cells::Lifetime::keepAlive};
inline const cells::NotifierProvider<Stored<bool>> flagCell{"configTestFlag", cells::Lifetime::keepAlive};
inline const cells::NotifierProvider<Stored<std::optional<QString>>> choiceCell{"configTestChoice",
                                                                          cells::Lifetime::keepAlive};
inline const cells::NotifierProvider<Stored<QStringList>> listCell{"configTestList", cells::Lifetime::keepAlive};

// What a screen's watch does with a part, over the scene's container.
struct TestWatch
{
    cells::ProviderContainer &container;
    std::vector<cells::Subscription> parts;
    void part(std::function<void(cells::Ref &)> fn) { parts.push_back(container.effect(std::move(fn))); }
};

// A page painted in the window's background colour.
class Page final : public ui::View
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), ui::toQColor(look().theme().colorScheme.surface));
    }
};

// Rows in a page pushed over the first page; every write is counted and
// stored in its cell.
struct RowsScene
{
    explicit RowsScene(QSize size = QSize(1000, 800))
        : edit(size)
        , watch{edit.dialogs.scene.container(), {}}
    {
        page = new Page;
        column = new QVBoxLayout(page);
        column->setContentsMargins(16, 8, 16, 8);
    }

    template <class R>
    R *add(R *row)
    {
        column->addWidget(row);
        row->watchIn(watch);
        return row;
    }

    void show()
    {
        column->addStretch(1);
        edit.push(page);
    }

    template <class T>
    auto writer(const cells::NotifierProvider<Stored<T>> &cell)
    {
        return [this, &cell](cells::ProviderContainer &container, const T &value) {
            ++writes;
            container.notifier(cell).setValue(value);
        };
    }

    template <class D>
    [[nodiscard]] D *dialog() const
    {
        ui::Route *route = edit.dialogs.navigator->currentRoute();
        return route && route->page() ? testsupport::descendantOf<D>(route->page()) : nullptr;
    }

    [[nodiscard]] cells::ProviderContainer &container() { return edit.dialogs.scene.container(); }

    editviewtest::EditScene edit;
    TestWatch watch;
    ui::View *page;
    QVBoxLayout *column;
    int writes = 0;
};

inline ConfigText fixed(const char *text)
{
    return [text](const AppLocalizations &) { return QString::fromUtf8(text); };
}

inline std::optional<QString> trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace configitemtest

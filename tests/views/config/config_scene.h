#pragma once

// A core option screen on a navigator in the screen fixture (the page scene
// of the settings pages), with the lookups its tests share: a settings row
// by its title and whether a plain text shows.

#include "app/widgets/lists/settings_rows.h"

#include "tests/support/page_scene.h"

#include <QSize>

#include <functional>

namespace configtest {

struct ConfigScene : pagescenetest::PageScene
{
    ConfigScene(QSize size, const std::function<QWidget *(QWidget *parent)> &make,
                QList<cells::Override> overrides = {})
        : PageScene(QStringLiteral("config"), size, make, std::move(overrides))
    {
    }

    // The settings row titled `title` under `root` (the page when null).
    [[nodiscard]] ListItem *row(const QString &title, QWidget *under = nullptr) const
    {
        QWidget *from = under ? under : page.data();
        for (QWidget *widget : from->findChildren<QWidget *>()) {
            auto *text = dynamic_cast<RowText *>(widget);
            if (!text || text->text() != title || !text->isVisibleTo(from))
                continue;
            for (QWidget *up = text->parentWidget(); up; up = up->parentWidget())
                if (auto *item = dynamic_cast<ListItem *>(up))
                    return item;
        }
        return nullptr;
    }

    // Whether a plain text `text` is shown under the page.
    [[nodiscard]] bool shows(const QString &text) const
    {
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            auto *plain = dynamic_cast<RowText *>(widget);
            if (plain && plain->text() == text && plain->isVisibleTo(page))
                return true;
        }
        return false;
    }
};

} // namespace configtest

#pragma once

// The page factories of the top-level pages, keyed by their label. Each
// screen installs its factory at start-up; a label without one builds a
// plain frame titled with the label's text and an empty body, so the shell
// shows every page before its screen exists.
//
//   pageRegistry().setFactory(PageLabel::logs, [](QWidget *parent) { return new LogsPage(parent); });

#include "app/enum/ui_enums.h"

#include <QString>

#include <functional>
#include <map>

class QWidget;

using PageFactory = std::function<QWidget *(QWidget *parent)>;

class PageRegistry
{
public:
    // Replaces the label's factory; an empty one restores the plain frame.
    void setFactory(PageLabel label, PageFactory factory);
    [[nodiscard]] bool hasFactory(PageLabel label) const;
    // A new page of `label` under `parent`.
    [[nodiscard]] QWidget *build(PageLabel label, QWidget *parent) const;

private:
    std::map<PageLabel, PageFactory> _factories;
};

// The process-wide registry the page table builds from.
[[nodiscard]] PageRegistry &pageRegistry();

// The identity of a label's page, the same across rebuilds of the table:
// the label's name ("proxies").
[[nodiscard]] QString pageKeyOf(PageLabel label);

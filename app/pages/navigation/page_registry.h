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
class ScrollController;

using PageFactory = std::function<QWidget *(QWidget *parent)>;
// A page shown inside a sheet, scrolling with the sheet's controller.
using SheetPageFactory = std::function<QWidget *(QWidget *parent, ScrollController *controller)>;

class PageRegistry
{
public:
    // Replaces the label's factory; an empty one restores the plain frame.
    void setFactory(PageLabel label, PageFactory factory);
    [[nodiscard]] bool hasFactory(PageLabel label) const;
    // A new page of `label` under `parent`.
    [[nodiscard]] QWidget *build(PageLabel label, QWidget *parent) const;

    // The same for the sheet form of a page (the dashboard's counter cards
    // open pages in sheets); a label without one has no sheet page.
    void setSheetFactory(PageLabel label, SheetPageFactory factory);
    [[nodiscard]] bool hasSheetFactory(PageLabel label) const;
    // Null without a sheet factory.
    [[nodiscard]] QWidget *buildSheetPage(PageLabel label, QWidget *parent, ScrollController *controller) const;

private:
    std::map<PageLabel, PageFactory> _factories;
    std::map<PageLabel, SheetPageFactory> _sheetFactories;
};

// The process-wide registry the page table builds from.
[[nodiscard]] PageRegistry &pageRegistry();

// The identity of a label's page, the same across rebuilds of the table:
// the label's name ("proxies").
[[nodiscard]] QString pageKeyOf(PageLabel label);

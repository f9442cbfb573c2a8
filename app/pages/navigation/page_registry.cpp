/*
 * Maps page labels to two independent sets of factories, for full pages and for sheets, and builds
 * a widget on request. `build` falls back to an empty titled scaffold, while `buildSheetPage`
 * returns null, so sheet callers must check.
 */
#include "app/pages/navigation/page_registry.h"

#include "app/enum/enum_labels.h"
#include "app/widgets/scaffold/scaffold.h"

#include <QWidget>

void PageRegistry::setFactory(PageLabel label, PageFactory factory)
{
    // An empty factory removes the entry, so a stored one can be called without a check.
    if (factory)
        _factories[label] = std::move(factory);
    else
        _factories.erase(label);
}

bool PageRegistry::hasFactory(PageLabel label) const
{
    return _factories.contains(label);
}

QWidget *PageRegistry::build(PageLabel label, QWidget *parent) const
{
    if (const auto it = _factories.find(label); it != _factories.end())
        return it->second(parent);
    // `::label` names the global function, which the parameter hides.
    return new CommonScaffold(parent, new QWidget, CommonScaffoldContent{.title = ::label(label)});
}

void PageRegistry::setSheetFactory(PageLabel label, SheetPageFactory factory)
{
    if (factory)
        _sheetFactories[label] = std::move(factory);
    else
        _sheetFactories.erase(label);
}

bool PageRegistry::hasSheetFactory(PageLabel label) const
{
    return _sheetFactories.contains(label);
}

QWidget *PageRegistry::buildSheetPage(PageLabel label, QWidget *parent, ScrollController *controller) const
{
    if (const auto it = _sheetFactories.find(label); it != _sheetFactories.end())
        return it->second(parent, controller);
    return nullptr;
}

PageRegistry &pageRegistry()
{
    // Created on first use and shared by all callers.
    static PageRegistry registry;
    return registry;
}

QString pageKeyOf(PageLabel label)
{
    return enumName(label);
}

#include "app/pages/navigation/page_registry.h"

#include "app/enum/enum_labels.h"
#include "app/widgets/scaffold/scaffold.h"

#include <QWidget>

void PageRegistry::setFactory(PageLabel label, PageFactory factory)
{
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
    return new CommonScaffold(parent, new QWidget, CommonScaffoldContent{.title = ::label(label)});
}

PageRegistry &pageRegistry()
{
    static PageRegistry registry;
    return registry;
}

QString pageKeyOf(PageLabel label)
{
    return enumName(label);
}

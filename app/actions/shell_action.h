#pragma once

// The home page's own commands: which page is current, the sidebar's
// width as the pages see it, and the sidebar folded or open.

#include "app/enum/ui_enums.h"
#include "platform/cells/provider.h"

#include <memory>

class ShellAction : public std::enable_shared_from_this<ShellAction>
{
public:
    explicit ShellAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ShellAction() = default;
    ShellAction(const ShellAction &) = delete;
    ShellAction &operator=(const ShellAction &) = delete;

    virtual void showPage(PageLabel label);
    // The room beside a page area `pageWidth` wide in the current view.
    virtual void setPageAreaWidth(double pageWidth);
    virtual void toggleSidebar();

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ShellAction>> shellActionProvider;

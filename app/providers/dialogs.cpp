#include "app/providers/dialogs.h"

namespace dialogs_detail {

class SilentDialogs final : public Dialogs
{
public:
    void showNotifier(const QString &, MessageLevel, std::optional<MessageActionState>) override {}
};

std::shared_ptr<Dialogs> &installed()
{
    static std::shared_ptr<Dialogs> current = std::make_shared<SilentDialogs>();
    return current;
}

} // namespace dialogs_detail

Dialogs &dialogs()
{
    return *dialogs_detail::installed();
}

std::shared_ptr<Dialogs> installDialogs(std::shared_ptr<Dialogs> dialogs)
{
    if (!dialogs)
        dialogs = std::make_shared<dialogs_detail::SilentDialogs>();
    return std::exchange(dialogs_detail::installed(), std::move(dialogs));
}

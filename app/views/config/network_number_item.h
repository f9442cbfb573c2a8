#pragma once

// A number row of the network page: the title, the value (as seconds for a
// keep-alive row) and an input dialog that checks the number while it is
// typed and offers Reset to the default while the value differs from it.
// Reports the chosen number through `onChanged`.

#include "app/views/config/network_content.h"
#include "app/widgets/core_options/config_item.h"

#include <QCoroTask>

class InputDialog;

class NetworkNumberItem final : public ConfigItem<qint64>
{
public:
    NetworkNumberItem(network::NumberRule rule, std::function<void(const qint64 &value)> onChanged,
                      QWidget *parent = nullptr);

    [[nodiscard]] const network::NumberRule &rule() const { return _rule; }
    // The dialog for the current value.
    [[nodiscard]] InputDialog *makeDialog() const;
    // What the row does with a dialog's answer (none: cancelled).
    void apply(const std::optional<QString> &answer);

protected:
    [[nodiscard]] ListItem *buildItem(const AppLocalizations &texts) override;

private:
    QCoro::Task<> edit();

    network::NumberRule _rule;
};

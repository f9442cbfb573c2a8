#pragma once

// The plain row of one provider, shared by the providers sheet and the
// dashboard's profile details: a card row titled with the name and the
// subscription's expiry, the count in words below, and at the end a 300 ms
// cross-fade between a 24 × 24 loading indicator (while updating) and the
// time since the last update. It takes plain content and a press handler.
// Beside it, the dialog that shows a provider's subscription information.
//
//   auto *row = new ProviderRow(parent);
//   row->setContent(content, updating);
//   row->setOnTap([this] { openPreview(); });

#include "app/enum/ui_enums.h"
#include "app/models/core_results.h"
#include "platform/ui/controls/view.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class DecorationListItem;
class FadeBox;

// One row: the provider's name with its subscription's expiry beside it,
// its count in words and the time of its last update.
struct ProviderRowContent
{
    QString name;
    std::optional<QDateTime> expire;
    QString subtitle;
    // The last update; one in 1970 or before reads "Unknown".
    std::optional<QDateTime> updateAt;
    QString updatingKey;
    ItemPosition position = ItemPosition::startAndEnd;

    friend bool operator==(const ProviderRowContent &, const ProviderRowContent &) = default;
};

class ProviderRow final : public ui::View
{
public:
    explicit ProviderRow(QWidget *parent = nullptr);

    // A new row is built only when the title, the subtitle or whether the
    // row takes a press changes; the trailing part cross-fades on its own.
    void setContent(const ProviderRowContent &content, bool updating);
    // None: the row takes no press.
    void setOnTap(std::function<void()> onTap);
    // The row was moved to another place of a section: its card row is made
    // again, so that it reads its new place (first, middle, last).
    void placeChanged();

    [[nodiscard]] const ProviderRowContent &content() const { return _content; }
    [[nodiscard]] bool isUpdating() const { return _updating; }
    [[nodiscard]] bool isPressable() const { return bool(_onTap); }
    [[nodiscard]] DecorationListItem *row() const { return _row; }
    // The cross-fade at the row's end: a CommonCircleLoading while updating,
    // else a LastUpdateTimeText.
    [[nodiscard]] FadeBox *trailing() const { return _trailing; }

private:
    void rebuildRow();
    void updateTrailing();

    ProviderRowContent _content;
    bool _updating = false;
    bool _built = false;
    std::function<void()> _onTap;
    FadeBox *_trailing;
    DecorationListItem *_row = nullptr;
};

// The subscription information of a provider: the detail view on the low
// surface-container colour (16 across, 12 down) and one "Confirm".
[[nodiscard]] QWidget *makeSubscriptionInfoDialog(SubscriptionInfo info);

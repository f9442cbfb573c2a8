#pragma once

// One row of the resources page: the resource's title on one line, its last
// update time (or "Unknown"), and at the end a cross-fade between a loader
// while it updates, its size in a tonal chip, or nothing. A tap runs Edit
// when the row offers it; the context menu (secondary click, long press,
// menu key) lists Sync, Edit and Copy link as the content offers them.

#include "platform/ui/controls/view.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ContextMenuRegion;
class DecorationListItem;
class FadeThroughBox;
class LastUpdateTimeText;
class RowText;
class QStackedLayout;

enum class ResourceItemAction { sync, edit, copyLink };

struct ResourceItemContent
{
    QString title;
    // Shown as the time since; none with `loading` off shows "Unknown".
    std::optional<QDateTime> time;
    // The size (or count) in the chip; none shows no chip.
    std::optional<QString> sizeText;
    // The file information is being read.
    bool loading = false;
    bool updating = false;
    // The entries of the context menu, in order; the tap runs `edit` when
    // it is among them.
    QList<ResourceItemAction> menu;

    friend bool operator==(const ResourceItemContent &, const ResourceItemContent &) = default;
};

class ResourceItem final : public ui::View
{
public:
    explicit ResourceItem(QWidget *parent = nullptr);

    void setContent(const ResourceItemContent &content);
    [[nodiscard]] const ResourceItemContent &content() const { return _content; }

    // The user picked an entry of the menu, or tapped a row that edits.
    std::function<void(ResourceItemAction)> onAction;

    [[nodiscard]] DecorationListItem *card() const { return _card; }
    [[nodiscard]] ContextMenuRegion *menuRegion() const { return _region; }
    // The subtitle shown: the time text or "Unknown".
    [[nodiscard]] QString subtitleText() const;
    // What the end of the row shows now.
    enum class Trailing { nothing, loader, chip };
    [[nodiscard]] Trailing trailing() const { return _trailing; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void lookChanged() override;

private:
    void run(ResourceItemAction action);
    void applyMenu();
    // What readers hear of the row beside its title.
    void describe();
    void applyTrailing();

    ResourceItemContent _content;
    bool _built = false;
    Trailing _trailing = Trailing::nothing;
    RowText *_title = nullptr;
    LastUpdateTimeText *_time = nullptr;
    RowText *_unknown = nullptr;
    QWidget *_subtitle = nullptr;
    QStackedLayout *_subtitleStack = nullptr;
    FadeThroughBox *_end = nullptr;
    DecorationListItem *_card = nullptr;
    ContextMenuRegion *_region = nullptr;
};

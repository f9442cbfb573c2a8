/*
 * Builds a provider's card row and the dialog with its subscription details. A content change is
 * split in two: the trailing part is swapped inside one long-lived cross-fade, while a new title
 * or subtitle, or the arrival or loss of a press handler, replaces the whole card row. The
 * cross-fade is therefore carried from row to row, and its parent at any moment decides whether it
 * outlives the row being deleted. The dialog is independent of the row and wraps the detail view
 * in a painted panel.
 */
#include "app/widgets/proxy/provider_row.h"
#include "app/widgets/style/proxy_style.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/profile/subscription_info_view.h"
#include "app/widgets/text/text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace providerrow {

// A column without margins in which the one child fills the widget.
QVBoxLayout *fill(QWidget *host)
{
    // Constructing the layout with a host installs it there, which is why callers can later reach
    // it through layout().
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// The time since the last update, or the loading indicator in its 24 × 24.
QWidget *trailingOf(bool updating, const std::optional<QDateTime> &updateAt)
{
    if (updating) {
        auto *loading = new CommonCircleLoading;
        loading->setFixedSize(defaultProviderRow.indicatorSide, defaultProviderRow.indicatorSide);
        return loading;
    }
    auto *time = new LastUpdateTimeText;
    time->setContent(LastUpdateTimeContent{.lastUpdate = updateAt});
    return time;
}

// One key per state, passed along with each child given to the cross-fade; a time child and a
// loading child must not share one.
QString trailingKey(bool updating)
{
    return updating ? QStringLiteral("updating") : QStringLiteral("time");
}

} // namespace providerrow

using namespace providerrow;

ProviderRow::ProviderRow(QWidget *parent)
    : View(parent)
    , _trailing(new FadeBox(this, Qt::AlignRight | Qt::AlignVCenter))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The layout has to exist before rebuildRow, which adds the card row through layout().
    providerrow::fill(this);
    _trailing->setChild(trailingOf(false, std::nullopt), trailingKey(false));
    rebuildRow();
}

void ProviderRow::setContent(const ProviderRowContent &content, bool updating)
{
    // Both comparisons need the old values, so they run before _content and _updating are
    // overwritten. A change of position or updatingKey alone is stored but rebuilds nothing here.
    const bool rowChanged = content.name != _content.name || content.expire != _content.expire
                            || content.subtitle != _content.subtitle;
    const bool trailingChanged = updating != _updating || content.updateAt != _content.updateAt;
    _content = content;
    _updating = updating;
    // updateTrailing reads the members just stored, not the arguments, so it must follow the
    // assignments.
    if (trailingChanged)
        updateTrailing();
    if (rowChanged)
        rebuildRow();
}

void ProviderRow::setOnTap(std::function<void()> onTap)
{
    // Only going from no handler to some handler, or back, needs a new row. Swapping one handler
    // for another does not, because the row's callback looks up _onTap when it is pressed.
    const bool changed = bool(onTap) != bool(_onTap);
    _onTap = std::move(onTap);
    if (changed)
        rebuildRow();
}

void ProviderRow::placeChanged()
{
    rebuildRow();
}

void ProviderRow::updateTrailing()
{
    // While a time is already showing, its text is changed in place and no child is swapped. The
    // cast gives null when the loading indicator is showing, so the end of an update falls through
    // to setChild.
    if (!_updating) {
        if (auto *time = dynamic_cast<LastUpdateTimeText *>(_trailing->child())) {
            time->setContent(LastUpdateTimeContent{.lastUpdate = _content.updateAt});
            return;
        }
    }
    _trailing->setChild(trailingOf(_updating, _content.updateAt), trailingKey(_updating));
}

// The card row holds the title and subtitle widgets it was made with, so a
// new text makes a new row; the trailing cross-fade moves over to it.
void ProviderRow::rebuildRow()
{
    DecorationListItem *old = _row;
    // The cross-fade may sit inside the old row, and deleting that row would delete it too. Taking
    // it back first keeps the _trailing pointer valid.
    _trailing->setParent(this);
    DecorationListItemOptions options;
    options.title = new ChipTitle(ChipTitleContent{.title = _content.name, .expire = _content.expire});
    options.subtitle = RowText::subtitle(_content.subtitle);
    options.trailing = _trailing;
    // A row that takes no press now (updating, a binary file) keeps the
    // colours of the others.
    options.readOnly = true;
    if (_onTap)
        options.onTap = [this] {
            if (_onTap)
                _onTap();
        };
    _row = new DecorationListItem(std::move(options), this);
    layout()->addWidget(_row);
    _row->show();
    // QWidget::setParent hides the widget it moves, so the cross-fade must be shown again once it
    // is in the new row.
    _trailing->show();
    // Deleted only after the new row is in place and the cross-fade has left it; on the first
    // build this is null and does nothing.
    delete old;
    updateGeometry();
}

namespace providerrow {

// The detail view on the low surface-container colour.
class SubscriptionPanel final : public ui::View
{
public:
    explicit SubscriptionPanel(SubscriptionInfo info)
    {
        fill(this)->addWidget(new SubscriptionInfoDetailView(std::move(info)));
        // fill sets all margins to zero, so the panel's own margins must be set after it.
        layout()->setContentsMargins(defaultProviderRow.panelHorizontal, defaultProviderRow.panelVertical,
                                     defaultProviderRow.panelHorizontal, defaultProviderRow.panelVertical);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look().color(&colour::ColorScheme::surfaceContainerLow));
        painter.drawRoundedRect(QRectF(rect()), defaultProviderRow.panelRadius, defaultProviderRow.panelRadius);
    }
};

} // namespace providerrow

QWidget *makeSubscriptionInfoDialog(SubscriptionInfo info)
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *dialog = new CommonDialog;
    dialog->setTitle(texts.subscriptionInfo());
    dialog->setContent(new providerrow::SubscriptionPanel(std::move(info)));
    auto *confirm = new Button(ButtonKind::text);
    confirm->setLabel(texts.confirm());
    // The dialog is captured as a plain pointer, so the button must not be pressed after the
    // dialog is gone; it is handed to that dialog's actions below.
    confirm->setOnPressed([dialog] { popDialog(dialog, true); });
    dialog->setActions({confirm});
    return dialog;
}

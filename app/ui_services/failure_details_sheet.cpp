/*
 * Turns a flat list of failed items into a scrollable page with one section per distinct error
 * message. The constructor groups the failures once and builds every section from the result, so
 * later changes to the caller's list do not show. The top padding comes from the surrounding
 * frame, so it is left at zero at first and filled in on each resize. The height calculation
 * allows for that padding itself and is right before the first resize too.
 */
#include "app/ui_services/failure_details_sheet.h"

#include "app/screen_support/text_scale.h"
#include "app/l10n/l10n.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/text/text.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/scope/scopes.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace failure_details_detail {

// The list's padding: 16 at the sides, 20 at the bottom; the top is the
// frame's content padding.
constexpr int kSidePadding = 16;
constexpr int kBottomPadding = 20;

// One row per label, cut with an ellipsis and shown whole in its tooltip.
QWidget *rowOf(const QString &label)
{
    TooltipTextContent text;
    text.text = label;
    text.maxLines = 1;
    text.overflow = TextOverflow::ellipsis;
    DecorationListItemOptions options;
    options.title = new TooltipText(std::move(text));
    return new DecorationListItem(std::move(options));
}

} // namespace failure_details_detail

using namespace failure_details_detail;

QList<FailureGroup> groupFailures(const QList<UpdatingMessage> &failures)
{
    QList<FailureGroup> groups;
    // Maps a message to its position in `groups`, which stays valid because groups are only
    // appended. Failures (A, x), (B, y), (A, z) give A with x and z at 0, then B with y at 1.
    QHash<QString, qsizetype> indexOf;
    for (const UpdatingMessage &failure : failures) {
        const auto found = indexOf.constFind(failure.message);
        if (found != indexOf.constEnd()) {
            groups[*found].labels.append(failure.label);
            continue;
        }
        // Must come before the append: the size is still the index the new group is about to take.
        indexOf.insert(failure.message, groups.size());
        groups.append(FailureGroup{failure.message, {failure.label}});
    }
    return groups;
}

FailureDetailsSheet::FailureDetailsSheet(const QList<UpdatingMessage> &failures, QWidget *parent)
    : View(parent)
    , _groups(groupFailures(failures))
    , _title(currentAppLocalizations().errorDetails())
{
    _column = new QWidget;
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(kSidePadding, 0, kSidePadding, kBottomPadding);
    column->setSpacing(qRound(NumExt::mAp(24)));
    for (const FailureGroup &group : _groups) {
        QList<QWidget *> rows;
        for (const QString &label : group.labels)
            rows.append(rowOf(label));
        QWidget *section = generateSectionV3(rows, std::nullopt, group.message);
        _sections.append(section);
        column->addWidget(section);
    }
    // Takes up spare height, so that a few short sections stay at the top instead of being spread
    // out.
    column->addStretch(1);
    _list = new ScrollView;
    _list->setWidget(_column);
    CommonScaffoldContent content;
    content.title = _title;
    _frame = new CommonScaffold(this, _list, std::move(content));
}

QString FailureDetailsSheet::title() const
{
    return _title;
}

QList<QWidget *> FailureDetailsSheet::sections() const
{
    QList<QWidget *> sections;
    for (const QPointer<QWidget> &section : _sections) {
        // The pointer turns null when its section is deleted, so such a section is left out.
        if (section)
            sections.append(section);
    }
    return sections;
}

int FailureDetailsSheet::listTop() const
{
    return qRound(ui::contentTopPadding(_list));
}

void FailureDetailsSheet::placeList()
{
    QMargins margins = _column->layout()->contentsMargins();
    // An unchanged padding needs no new layout pass, which keeps most resizes cheap.
    if (margins.top() == listTop())
        return;
    margins.setTop(listTop());
    _column->layout()->setContentsMargins(margins);
    _list->relayout();
}

int FailureDetailsSheet::heightForWidth(int width) const
{
    QLayout *column = _column->layout();
    // Swaps the column's current top margin for the frame's padding. With 300 of content and a
    // padding of 56, this gives 300 - 0 + 56 before placeList has run and 356 - 56 + 56 after it,
    // so 356 both times.
    return column->totalHeightForWidth(width) - column->contentsMargins().top() + listTop();
}

QSize FailureDetailsSheet::sizeHint() const
{
    constexpr int kWidth = 360;
    return {kWidth, heightForWidth(kWidth)};
}

void FailureDetailsSheet::paintEvent(QPaintEvent *)
{
    // The page's own colour under the list and the header alike, in a side
    // sheet as in a bottom one (whose mask rounds its top).
    QPainter painter(this);
    painter.fillRect(rect(), look().color(&colour::ColorScheme::surfaceContainerLow));
}

void FailureDetailsSheet::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _frame->setGeometry(rect());
    placeList();
}

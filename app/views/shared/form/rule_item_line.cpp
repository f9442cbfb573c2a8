/*
 * Lays out the texts of a rule row and shares the width between its two sides. setMarking() and
 * look changes lead to show(), which fills the labels, colours and visibility from the stored
 * marking. show() and resizes both end in placeTrailing(), which caps the right side so that a
 * long target cannot push out the type and payload.
 */
#include "app/views/shared/form/rule_item_line.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/widgets/style/form_styles.h"
#include "app/widgets/text/monospace.h"
#include "app/widgets/text/text.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/look/measure.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace ruleitemdetail {

namespace {

// The error role leaves the switch and shares the last return, so a value outside the listed roles
// is drawn in the error colour too.
QColor roleColor(const ui::Look &look, RuleColorRole role)
{
    switch (role) {
    case RuleColorRole::success:
        return ColorSchemeExtension::success(look.scheme());
    case RuleColorRole::warning:
        return ColorSchemeExtension::warning(look.scheme());
    case RuleColorRole::tertiary:
        return look.color(&colour::ColorScheme::tertiary);
    case RuleColorRole::error:
        break;
    }
    return look.color(&colour::ColorScheme::error);
}

} // namespace

RuleLine::RuleLine(QWidget *parent)
    : ui::View(parent)
    , _type(new TooltipText)
    , _payload(new TooltipText)
    , _target(new TooltipText)
    , _tip(new InfoMessageButton)
    , _trailing(new QWidget)
{
    // The target gives way first: the tip keeps its size.
    _tip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(_type);
    left->addWidget(_payload);
    auto *right = new QHBoxLayout(_trailing);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(4);
    right->addStretch(1);
    right->addWidget(_tip, 0, Qt::AlignVCenter);
    right->addWidget(_target, 0, Qt::AlignVCenter);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(defaultRuleLineStyle().gap));
    // The left column takes the spare width, while the trailing side gets no stretch and is
    // bounded by placeTrailing().
    row->addLayout(left, 1);
    row->addWidget(_trailing, 0, Qt::AlignVCenter);
    // This is the class's own show(), which hides the one of QWidget: it fills the labels and does
    // not make the line itself visible.
    show();
}

void RuleLine::setMarking(const RuleMarking &marking)
{
    // The constructor has already drawn the default marking, so skipping an equal one is right
    // even on the first call.
    if (marking == _marking)
        return;
    _marking = marking;
    show();
}

void RuleLine::lookChanged()
{
    show();
}

void RuleLine::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    placeTrailing();
}

void RuleLine::show()
{
    const ui::TextStyle title = toJetBrainsMono(BuildContextExtension::listTitleStyle(look().theme()));
    ui::TextStyle subtitle = toJetBrainsMono(BuildContextExtension::listSubtitleStyle(look().theme()));
    const QColor titleColor = title.color.value_or(look().color(&colour::ColorScheme::onSurface));
    // The subtitle scales the title's own alpha: an opaque title gives 0.6, and one at 0.5 gives
    // 0.3.
    subtitle.color = ColorExtension::withAlpha(titleColor, titleColor.alphaF() * 0.6);
    ui::TextStyle target = title;
    target.color = roleColor(look(), _marking.role);

    _type->setContent({.text = _marking.typeName, .style = title, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    _payload->setContent({.text = _marking.payload.value_or(QString()),
                          .style = subtitle,
                          .maxLines = 1,
                          .overflow = TextOverflow::ellipsis});
    // A hidden label takes no room in the layout, so a rule without a payload does not keep an
    // empty second line.
    _payload->setVisible(_marking.payload.has_value());
    _target->setContent({.text = _marking.target.value_or(QString()),
                         .style = target,
                         .maxLines = 1,
                         .overflow = TextOverflow::ellipsis});
    _target->setVisible(_marking.target.has_value());
    _tip->setMessage(_marking.tip);
    _tip->setVisible(_marking.invalid);
    // A new type text or style changes the type's size hint, on which the cap depends, even though
    // the line's width is the same.
    placeTrailing();
}

void RuleLine::placeTrailing()
{
    const double width = this->width();
    const double typeWidth = _type->sizeHint().width();
    // With a width of 400 and a gap of 16, the bounds are 120 and 200. A type 120 wide leaves 264,
    // cut to 200; one 250 wide leaves 134, used as it is; one 300 wide leaves 84, raised to 120.
    const double most = std::clamp(width - defaultRuleLineStyle().gap - typeWidth, 0.3 * width, 0.5 * width);
    _trailing->setMaximumWidth(std::max(0, int(most)));
}

} // namespace ruleitemdetail

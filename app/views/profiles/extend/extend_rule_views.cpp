/*
 * Supplies the default rule editors of the extend view: a dialog that checks a typed line, a sheet
 * that picks one text, and the two kinds of rule row. StandInRuleViews hands them out, and one
 * process-wide slot holds the service in force. Callers go through ExtendRuleViews::instance(),
 * which fills an empty slot, while install() swaps what it holds. Rows and sheet are given their
 * content from outside; taps go back as callbacks or as the answer of an awaited task.
 */
#include "app/views/profiles/extend/extend_rule_views.h"

#include "app/common/ui/page_scopes.h"
#include "app/l10n/l10n.h"
#include "app/pages/screen.h"
#include "app/widgets/dialog.h"
#include "app/widgets/input.h"
#include "app/widgets/list.h"
#include "app/widgets/list_selected.h"
#include "app/widgets/monospace.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll.h"
#include "app/widgets/sheet.h"
#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"

#include "platform/ui/look.h"
#include "platform/ui/look_styles.h"
#include "platform/ui/measure.h"
#include "platform/ui/navigation.h"

#include <QVBoxLayout>

namespace extendview {

// Built from the measures of the look, so it follows them: a title of 24 and a subtitle of 20 give
// 58. Both row classes size themselves with it, which keeps their heights equal.
double ruleItemHeight(const ui::Look &look)
{
    return look.measure().listTitleHeight() + look.measure().listSubtitleHeight() + 14;
}

// Answers with a rule or a message, never both. The rule dialog runs it twice, first as validator
// and then on the accepted line, so the verdict must depend on the arguments alone.
RuleLineCheck checkRuleLine(const AppLocalizations &texts, const QString &line, const std::optional<Rule> &edited)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return {std::nullopt, texts.emptyTip(texts.rule())};
    Rule parsed = edited ? Rule::parse(trimmed, edited->id) : Rule::parse(trimmed);
    if (const std::optional<RulePayloadError> error = parsed.payloadError())
        return {std::nullopt, getMessage(*error)};
    // Place and owner come from the edited rule, not from the line: editing rule 7 of profile 3
    // answers with id 7 and profile 3. For a new rule both are cleared.
    parsed = parsed.copyWith([&](Rule &r) {
        r.order = edited ? edited->order : std::nullopt;
        r.profileId = edited ? edited->profileId : std::nullopt;
    });
    return {std::move(parsed), {}};
}

namespace standins {

RowText::StyleOf monospaceTitle()
{
    return [](const ui::ThemeContext &theme) { return toJetBrainsMono(theme.textTheme.bodyLarge); };
}

// A rule row: the line in monospace on one card row with the round check box.
class SelectableRuleRow final : public RuleRow
{
public:
    SelectableRuleRow(RuleRowActions actions, QWidget *parent)
        : RuleRow(parent)
        , _text(new RowText({}, monospaceTitle(), 1))
        , _item(new SelectedDecorationListItem({.title = _text,
                                                .onSelected = std::move(actions.onCheck),
                                                .onPressed = std::move(actions.onTap)},
                                               this))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(_item);
    }

    [[nodiscard]] SelectedDecorationListItem *item() const { return _item; }

    void setContent(const RuleRowContent &content, bool selecting) override
    {
        _text->setText(content.text);
        _text->setToolTip(content.text);
        _item->setSelection(content.selected, selecting);
    }

protected:
    // Sized here because the height depends on the look and must be taken again when that changes.
    // The sum is a double while widgets take whole pixels, so 57.6 becomes 58.
    void lookChanged() override { setFixedHeight(qRound(ruleItemHeight(look()))); }

private:
    RowText *_text;
    SelectedDecorationListItem *_item;
};

// A global rule: its line on at most two lines, and the switch.
class SwitchRuleRow final : public RuleSwitchRow
{
public:
    // The switch passes on the value it reports, while a tap on the row asks for the opposite of
    // _on. Both end in changed(), so the owner is told the wanted state either way.
    SwitchRuleRow(std::function<void(bool)> onChanged, QWidget *parent)
        : RuleSwitchRow(parent)
        , _onChanged(std::move(onChanged))
        , _text(new RowText({}, monospaceTitle(), 1))
        , _switch(new CommonSwitch(true, [this](bool on) { changed(on); }))
        , _item(new DecorationListItem({.title = _text, .trailing = _switch, .onTap = [this] { changed(!_on); }},
                                       this))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(_item);
    }

    void setContent(const GlobalRuleRowContent &content) override
    {
        _on = content.enabled;
        _text->setText(content.text);
        _text->setToolTip(content.text);
        _switch->setValue(content.enabled);
    }

    [[nodiscard]] CommonSwitch *toggle() const { return _switch; }

protected:
    void lookChanged() override { setFixedHeight(qRound(ruleItemHeight(look()))); }

private:
    // Reports the wish and leaves _on as it was until setContent brings the new state. Two row
    // taps before that therefore report the same value.
    void changed(bool on)
    {
        if (_onChanged)
            _onChanged(on);
    }

    std::function<void(bool)> _onChanged;
    bool _on = true;
    // This and _switch stand before _item, since members are initialised in declaration order and
    // _item takes both pointers.
    RowText *_text;
    CommonSwitch *_switch;
    DecorationListItem *_item;
};

// The selection sheet: one grouped section of radio rows per section, the
// marked text chosen; a pick closes the sheet with its text.
class SelectionPage : public Screen
{
public:
    // `container` is the one of the view that opened the sheet: the sheet
    // builds its page before placing it under the window, and the rows are
    // there for its first measure.
    SelectionPage(TextSelection selection, cells::ProviderContainer &container, QWidget *parent)
        : Screen(parent)
        , _selection(std::move(selection))
        , _body(new QWidget)
        , _column(new QVBoxLayout(_body))
    {
        _column->setContentsMargins(16, 0, 16, 16);
        _column->setSpacing(16);
        auto *scroll = new ScrollView;
        scroll->setWidget(_body);
        auto *frame = new CommonScaffold(this, new AppBarClearance(nullptr, scroll), {.title = _selection.title});
        auto *page = new QVBoxLayout(this);
        page->setContentsMargins(0, 0, 0, 0);
        page->addWidget(frame);
        cells::provideContainer(this, container);
        watch().part([this](cells::Ref &ref) { rebuild(_selection.sections(ref), _selection.marked(ref)); });
    }

private:
    // Has two paths. With unchanged sections and a live group, just the radios are set again, so a
    // new mark keeps the rows in place. Otherwise a new group is built and takes over from the old
    // one.
    void rebuild(const QList<SelectionSectionContent> &sections, const QString &marked)
    {
        if (sections == _sections && _group) {
            _marked = marked;
            for (const auto &[text, radio] : std::as_const(_radios))
                radio->setValue(text == marked);
            return;
        }
        _sections = sections;
        _marked = marked;
        // The old rows may hold the press that changed the sections.
        if (_group) {
            // deleteLater waits for the event loop, so the old group is hidden at once; otherwise
            // it could show beside the new one.
            _group->hide();
            _group->deleteLater();
        }
        _radios.clear();
        _group = new QWidget;
        auto *inner = new QVBoxLayout(_group);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(16);
        for (const SelectionSectionContent &section : sections) {
            if (section.items.isEmpty())
                continue;
            QList<QWidget *> rows;
            for (const SelectionItem &item : section.items) {
                const QString text = item.text;
                // Enabled (a radio without a handler draws as disabled); the
                // row takes the press, so a pick of the chosen item answers too.
                auto *radio = new CommonRadio(text == marked, [this, text](bool) { pick(text); });
                radio->setAttribute(Qt::WA_TransparentForMouseEvents);
                radio->setFocusPolicy(Qt::NoFocus);
                _radios.append({text, radio});
                // The label is for show: pick() gets the raw text, so the caller receives a value
                // it can match even when labelOf words it differently.
                auto *title = new RowText(_selection.labelOf ? _selection.labelOf(text) : text,
                                          &BuildContextExtension::listTitleStyle);
                RowText *subtitle = item.subtitle ? new RowText(*item.subtitle,
                                                                &BuildContextExtension::listSubtitleStyle, 2)
                                                  : nullptr;
                rows.append(new ListItem(ListItemContent{.leading = radio,
                                                         .title = title,
                                                         .subtitle = subtitle,
                                                         .onTap = [this, text] { pick(text); }}));
            }
            inner->addWidget(generateSectionV3(rows, section.title));
        }
        _column->addWidget(_group);
        _column->addStretch(1);
    }

    // Closes with a QString inside the std::any, the type that showSheet<QString> in selectText
    // asks for; the two must change together.
    void pick(const QString &text) { ui::safeNestedPop(this, std::any(text)); }

    TextSelection _selection;
    QWidget *_body;
    QVBoxLayout *_column;
    // Null until the first rebuild, which is why rebuild() tests it along with the sections: a
    // first list that is empty equals the initial _sections and would otherwise look already
    // built.
    QPointer<QWidget> _group;
    QList<std::pair<QString, CommonRadio *>> _radios;
    QList<SelectionSectionContent> _sections;
    QString _marked;
};

class StandInRuleViews final : public ExtendRuleViews
{
public:
    QCoro::Task<std::optional<Rule>> editRule(QWidget *context, std::optional<Rule> rule) override
    {
        const AppLocalizations &texts = currentAppLocalizations();
        auto *dialog = new InputDialog({
            .title = rule ? texts.editRule() : texts.addRule(),
            .value = rule ? rule->rawValue() : QString(),
            .validator = [rule](const QString &text) -> std::optional<QString> {
                // For the validator no value means the text is accepted, so a parsed rule maps to
                // nullopt and a refusal to its message.
                RuleLineCheck check = checkRuleLine(currentAppLocalizations(), text, rule);
                if (check.rule)
                    return std::nullopt;
                return check.error;
            },
        });
        const std::optional<QString> line = co_await showCommonDialog<QString>(dialog, context);
        if (!line)
            co_return std::nullopt;
        // The dialog answers with text, so the line is parsed once more, against the same edited
        // rule, to get the rule itself.
        co_return checkRuleLine(texts, *line, rule).rule;
    }

    bool presetsAvailable() const override { return false; }
    QCoro::Task<QList<Rule>> presets(QWidget *) override { co_return QList<Rule>(); }

    QCoro::Task<std::optional<QString>> selectText(QWidget *context, TextSelection selection) override
    {
        // Captured as a pointer because the builder may run after this call's locals are gone; the
        // container must outlive the sheet.
        cells::ProviderContainer *container = &cells::containerOf(context);
        SheetBuilder builder = [selection = std::move(selection), container](QWidget *parent) {
            return new SelectionPage(selection, *container, parent);
        };
        return showSheet<QString>(context, std::move(builder));
    }

    RuleRow *ruleRow(RuleRowActions actions, QWidget *parent) override
    {
        return new SelectableRuleRow(std::move(actions), parent);
    }
    RuleSwitchRow *ruleSwitchRow(std::function<void(bool)> onChanged, QWidget *parent) override
    {
        return new SwitchRuleRow(std::move(onChanged), parent);
    }

    bool addedRulesAvailable() const override { return false; }
    PagedSheetBuilder addedRulesPage() override { return {}; }
    bool scriptsAvailable() const override { return false; }
    PagedSheetBuilder scriptsPage() override { return {}; }
};

// The one slot for the service, returned by reference so that instance() and install() can both
// write it. It starts out null on the first call.
std::shared_ptr<ExtendRuleViews> &installed()
{
    static std::shared_ptr<ExtendRuleViews> views;
    return views;
}

} // namespace standins

std::shared_ptr<ExtendRuleViews> makeStandInRuleViews()
{
    return std::make_shared<standins::StandInRuleViews>();
}

void openPageInSheet(QWidget *context, PagedSheetBuilder page)
{
    if (!context || !page)
        return;
    cells::spawn(showInSheet<bool>(context, std::move(page)), QStringLiteral("opening a page in a sheet"));
}

// The fallback is made on demand and then kept, so later calls get the same object. Don't store
// the reference: install() may drop the last owner of the service behind it.
ExtendRuleViews &ExtendRuleViews::instance()
{
    std::shared_ptr<ExtendRuleViews> &views = standins::installed();
    if (!views)
        views = makeStandInRuleViews();
    return *views;
}

void ExtendRuleViews::install(std::shared_ptr<ExtendRuleViews> views)
{
    // A null pointer just empties the slot; the next instance() call then makes a fresh default.
    standins::installed() = std::move(views);
}

} // namespace extendview

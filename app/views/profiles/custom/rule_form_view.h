#pragma once

// The form of one rule of a custom profile, the root page of a nested form
// sheet over the rule's working copy: its type, its payload (content or rule
// set), its target (split strategy or sub-rule), the two switches of the
// types that take them, and Delete for a stored rule. The pickers are pages
// of the same sheet; Save stores the rule or says in "Can't save" why not.
//
//   co_await routeTable().customProfile.ruleForm(page, profileId, rule);

#include "app/shell/screen.h"
#include "app/views/profiles/custom/rule_form_content.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class CommonScaffold;
struct CommonScaffoldContent;
class FormRow;
class ScrollController;
struct Routes;

class RuleFormView : public Screen
{
public:
    // `controller` is the sheet page's own scroll controller, or null.
    RuleFormView(qint64 profileId, ScrollController *controller, QWidget *parent = nullptr);
    ~RuleFormView() override;

    [[nodiscard]] const RuleFormContent &content() const { return _content; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    // The row of a kind, shown or not.
    [[nodiscard]] FormRow *row(RuleFormRowKind kind) const;

    // Stores the rule, then closes the sheet; a refusal shows "Can't save"
    // and keeps the form. Nothing once the form is closing.
    QCoro::Task<> save();
    // Asks first, then deletes the rule and closes the sheet.
    QCoro::Task<> confirmDelete();
    // The pickers, pages of the sheet; a pick is written into the rule.
    QCoro::Task<> pickType();
    QCoro::Task<> pickRuleSet();
    QCoro::Task<> pickTarget();
    QCoro::Task<> pickSubRule();

private:
    struct Parts;

    [[nodiscard]] CommonScaffoldContent scaffoldContent(const QString &title);
    static QCoro::Task<> saveOf(QPointer<RuleFormView> self);
    void setContent(const RuleFormContent &content);
    void contentEdited(const QString &text);

    const qint64 _profileId;
    std::unique_ptr<Parts> _parts;
    CommonScaffold *_scaffold = nullptr;
    RuleFormContent _content;
    bool _saving = false;
    bool _closing = false;
};

// Fills the route entry of the rule form.
void fillRuleFormRoute(Routes &table);

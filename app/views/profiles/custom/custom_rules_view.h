#pragma once

// The rules list of a custom profile: search, a sort mode, Copy and Delete
// on each row's menu, a selection deleted in bulk, the presets ("Quick
// actions") and the whole list as YAML text. Each row shows the rule's
// problem; a press opens the rule's form.
//
//   routes::customProfileRules(overview, profileId);

#include "app/views/shared/form/list_editor_page.h"
#include "app/models/clash_config/rule.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace customrules {
struct RulesState;
} // namespace customrules

struct Routes;

class CustomRulesView : public form::ListEditorPage<Rule, qint64>
{
public:
    explicit CustomRulesView(qint64 profileId, QWidget *parent = nullptr);
    ~CustomRulesView() override;

    [[nodiscard]] qint64 profileId() const;

    // The form of `rule`, or of a new rule.
    QCoro::Task<> addOrUpdate(std::optional<Rule> rule);
    // The presets sheet; the picked presets go first.
    QCoro::Task<> quickActions();
    // The list as text in the quick editor, applied when it closes.
    QCoro::Task<> quickEdit();
    // Asks first, then deletes the rule.
    QCoro::Task<> confirmDelete(qint64 id);
    // A copy of the rule right below it.
    void duplicate(qint64 id);

private:
    CustomRulesView(std::shared_ptr<customrules::RulesState> state, QWidget *parent);

    std::shared_ptr<customrules::RulesState> _state;
};

// Fills the route entry of the rules list.
void fillCustomRulesRoutes(Routes &table);

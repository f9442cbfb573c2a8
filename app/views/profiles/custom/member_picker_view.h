#pragma once

// The page of a form sheet that adds members to the record under edit: the
// candidates by category (built-in policies, local proxies, the profile's
// groups, proxy providers, saved filters), each category a folding section.
// Every tap toggles a candidate and hands the record (the one the page
// started from plus everything picked now) to `update`; Back keeps it.
//
//   showInSheet<bool>(context, [update](QWidget *parent, ScrollController *controller) {
//       return makeScreen<MemberPicker>(GroupMembers{}, update, parent, controller);
//   });

#include "app/shell/screen.h"
#include "app/views/profiles/custom/member_picker_content.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

struct Routes;
class CommonScaffold;
class NullStatusSwitcher;
class ScrollController;
class ScrollView;
class SliverCollapsibleSection;

namespace ui {
class VStack;
} // namespace ui

class MemberPicker : public Screen
{
public:
    using GroupUpdate = std::function<void(const std::function<ProxyGroup(const ProxyGroup &)> &)>;
    using OptionsUpdate = std::function<void(const std::function<ProxyProviderOptions(const ProxyProviderOptions &)> &)>;

    // The page is made before it stands under the sheet: it reads from
    // `scope` (the sheet's container) for the custom profile `profileId`.
    MemberPicker(GroupMembers host, GroupUpdate update, cells::ProviderContainer &scope, qint64 profileId,
                 QWidget *parent = nullptr, ScrollController *controller = nullptr);
    MemberPicker(ProviderFilters host, OptionsUpdate update, cells::ProviderContainer &scope, qint64 profileId,
                 QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~MemberPicker() override;

    [[nodiscard]] const QList<MemberCategory> &categories() const { return _categories; }
    [[nodiscard]] const QList<MemberCategory> &shown() const { return _shown; }
    [[nodiscard]] const QList<Member> &picked() const { return _picked; }
    [[nodiscard]] bool offersSearch() const { return _searchOffered; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    // The section of a category by its title, else null.
    [[nodiscard]] SliverCollapsibleSection *sectionOf(const QString &title) const;

    // A new search text, as the app bar's field reports it.
    void setQuery(const QString &text);
    // A tap on a candidate of `kind` named `name`.
    void toggle(MemberKind kind, const QString &name);

private:
    struct Hooks
    {
        bool filtersOnly = false;
        // The categories from the origin (read once) and the cells.
        std::function<QList<MemberCategory>(cells::Ref &, qint64 profileId)> categoriesOf;
        std::function<void(const QList<Member> &picked)> write;
    };

    MemberPicker(Hooks hooks, cells::ProviderContainer &scope, qint64 profileId, QWidget *parent,
                 ScrollController *controller);
    void refresh();
    void applyScaffold();
    [[nodiscard]] QWidget *buildRow(const QString &title, int index);

    Hooks _hooks;
    qint64 _profileId;
    QList<MemberCategory> _categories;
    QList<MemberCategory> _shown;
    QList<Member> _picked;
    SearchQuery _query;
    QString _queryText;
    bool _searchOffered = false;
    bool _scaffoldSet = false;
    std::unique_ptr<ScrollController> _ownController;
    CommonScaffold *_scaffold = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    ScrollView *_scroll = nullptr;
    ui::VStack *_column = nullptr;
    QHash<QString, QPointer<SliverCollapsibleSection>> _sections;
};

// Fills the member picker's entries of the route table.
void fillMemberPickerRoutes(Routes &table);

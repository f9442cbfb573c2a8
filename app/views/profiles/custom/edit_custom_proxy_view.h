#pragma once

// The form of one custom proxy, the page of a nested form sheet whose scope
// holds the working copy (`customProxyProvider`) and its writer
// (`CustomProxyFormAction`): the name, type, server and port, the type's
// fields, credentials and options by row, the banner of name problems and
// of the core's verdict (checked 400 ms after the last change), Quick edit
// through one share link, Save, and Delete for a stored proxy.
//
//   routeTable().customProfile.customProxyForm(page, proxy);

#include "app/shell/screen.h"
#include "app/common/tasks/timer_source.h"
#include "app/views/profiles/custom/custom_proxy_form_content.h"
#include "app/views/profiles/custom/proxy_form_row_view.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <memory>

class AnimatedSection;
class CommonScaffold;
struct CommonScaffoldContent;
class QVBoxLayout;
class ScrollController;
class ScrollView;
class SliverCustomIssuesBanner;
struct Routes;

class EditCustomProxyView : public Screen
{
public:
    // `controller`: the sheet's scroll, shared with its drag.
    explicit EditCustomProxyView(QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~EditCustomProxyView() override;

    [[nodiscard]] const EditCustomProxyContent &content() const { return _content; }
    [[nodiscard]] const CustomProxyFormState &state() const { return _state; }
    [[nodiscard]] bool isSaving() const { return _saving; }
    // The row of a key ("name", "port", "network", …), if shown.
    [[nodiscard]] ProxyFormRowView *rowOf(const QString &key) const;
    [[nodiscard]] ProxyFormActionRow *addSettingRow() const { return _addSetting; }
    [[nodiscard]] ProxyFormActionRow *deleteRow() const { return _delete; }
    [[nodiscard]] SliverCustomIssuesBanner *banner() const { return _banner; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }

    // The app bar's actions and the rows' taps.
    QCoro::Task<> save();
    QCoro::Task<> quickEdit();
    QCoro::Task<> confirmDelete();
    QCoro::Task<> selectType();
    QCoro::Task<> selectChoice(ProxyField field);
    QCoro::Task<> addSettings();

private:
    struct Section
    {
        AnimatedSection *view = nullptr;
        QHash<QString, QPointer<ProxyFormRowView>> rows;
        QList<QPair<QString, QWidget *>> shown;
    };

    static QCoro::Task<> runSave(QPointer<EditCustomProxyView> self);
    static QCoro::Task<> runQuickEdit(QPointer<EditCustomProxyView> self);
    static QCoro::Task<> runDelete(QPointer<EditCustomProxyView> self);
    static QCoro::Task<> runValidate(QPointer<EditCustomProxyView> self);
    static QCoro::Task<> runSelectType(QPointer<EditCustomProxyView> self);
    static QCoro::Task<> runSelectChoice(QPointer<EditCustomProxyView> self, ProxyField field);

    [[nodiscard]] CommonScaffoldContent scaffoldContent();
    // The part: the working copy and the lists it is checked against.
    void read(cells::Ref &ref);
    // The content of the last read and the form's own state, to the rows.
    void render();
    void place(Section &section, const QList<ProxyFormRow> &rows, QWidget *trailing = nullptr,
               const QString &trailingKey = {});
    [[nodiscard]] ProxyFormRowView *makeRow(const ProxyFormRow &row);
    void edited(const ProxyFormRow &row, const QString &text);
    void pressed(const ProxyFormRow &row);
    void removeOption(ProxyField field);
    void addOption(ProxyField field);
    void reveal(const QString &key);
    void scheduleValidate();

    CustomProxyFormState _state;
    CustomProxyFormSource _source;
    bool _read = false;
    EditCustomProxyContent _content;
    std::unique_ptr<TimerSource::Timer> _validateTimer;
    int _validateGeneration = 0;
    bool _saving = false;
    bool _started = false;

    CommonScaffold *_scaffold = nullptr;
    SliverCustomIssuesBanner *_banner = nullptr;
    ScrollView *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    QHash<ProxyFormSectionId, Section> _sections;
    Section _actionSection;
    QPointer<ProxyFormActionRow> _addSetting;
    QPointer<ProxyFormActionRow> _delete;
};

// Fills the route entry of the proxy form.
void fillCustomProxyFormRoute(Routes &table);

/*
 * Turns a proxy, its issues and the form's own state into plain rows and sections that the form
 * can show and compare. Data runs one way: the cells are watched into a source, the source yields
 * the visible issues, and those with the proxy and state yield the content. Fields are split three
 * ways: credentials go under authentication, other fields under basic info, and options either
 * into their own section or into the groups still to be added. Nothing here writes to the proxy or
 * keeps state between calls.
 */
#include "app/views/profiles/custom/custom_proxy_form_content.h"

#include "app/foundation/records/json.h"
#include "app/l10n/l10n.h"
#include "app/models/clash_config/proxy_field_schema.h"

#include <nlohmann/json.hpp>
#include "app/providers/custom_proxies.h"
#include "app/providers/editor_cells.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/state/custom_issues.h"
#include "app/views/profiles/custom/proxy_field_texts.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Longest name the form's name row accepts, in the row's maxLength.
constexpr int kNameLength = 255;

// A string comes out bare, without the quotes dump() would add, and null becomes empty text.
// Anything else is its JSON form, so the number 443 gives "443" and true gives "true".
QString jsonText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

// A nested field gets one flat key, its path parts joined by dots. The same string is looked up in
// revealedSecrets and in the type's required keys, so all of them must be spelled this way.
QString keyOf(ProxyField field)
{
    return keyPath(field).join(u'.');
}

// Reads a top-level key of the definition as text. The lookup uses the key that keyIn returns
// rather than the one asked for, and a key that isn't there gives empty text.
QString topText(const CustomProxy &proxy, const QString &key)
{
    const std::optional<QString> found = CustomProxy::keyIn(proxy.definition.json(), key);
    if (!found)
        return {};
    const auto it = proxy.definition.json().find(found->toStdString());
    return it == proxy.definition.json().end() ? QString() : jsonText(*it);
}

// The issues that mark the name row invalid; others leave that row unmarked.
bool isNameIssue(const CustomIssue &issue)
{
    return issue.is<EmptyNameIssue>() || issue.is<ReservedNameIssue>() || issue.is<DuplicateNameIssue>();
}

} // namespace

QString fieldText(const CustomProxy &proxy, ProxyField field)
{
    return jsonText(proxy.valueOf(field));
}

// A new proxy starts with no name, so reporting that at once would greet the user with an error.
// Until a save was attempted, the empty name and the core's rejection are dropped, while a
// reserved or duplicate name still shows. An existing proxy gets the full list from the start.
CustomIssues visibleProxyIssues(const CustomProxy &proxy, const QSet<QString> &groupNames,
                                const QList<CustomProxy> &proxies, const CustomProxyFormState &state)
{
    CustomIssues issues = customProxyIssues(proxy, groupNames, proxies, state.coreMessage);
    if (!state.isNew || state.saveAttempted)
        return issues;
    issues.removeIf([](const CustomIssue &issue) { return issue.is<EmptyNameIssue>() || issue.is<CoreRejectedIssue>(); });
    return issues;
}

std::optional<QString> requiredHint(const CustomProxy &proxy, const QString &key)
{
    if (CustomProxyExt::requiredKeys(proxy).contains(key))
        return currentAppLocalizations().required();
    return std::nullopt;
}

// Groups the hidden options by section in the fixed order of the loop, not in the order of the
// list, though fields within a group keep their list order. A section with no hidden field gets no
// group, so an empty list gives an empty result.
QList<AddSettingSection> addSettingSections(const QList<ProxyField> &hidden)
{
    QList<AddSettingSection> out;
    for (OptionSection section : {OptionSection::authentication, OptionSection::transport, OptionSection::tls,
                                  OptionSection::other, OptionSection::connection}) {
        AddSettingSection group{.section = section, .title = optionSectionTitle(section)};
        for (ProxyField field : hidden) {
            if (sectionOf(field) == section)
                group.fields.append(field);
        }
        if (!group.fields.isEmpty())
            out.append(group);
    }
    return out;
}

namespace {

// The base of text and secret rows. The generation is part of the widget key, so raising it from 0
// to 1 turns "server-0" into "server-1" and the input is renewed with the current value. The hint
// starts as "optional", and callers replace it where that doesn't fit.
ProxyFormRow textRow(const QString &key, const QString &label, const QString &value, int maxLength, int generation)
{
    return ProxyFormRow{.key = key,
                        .widgetKey = key + u'-' + QString::number(generation),
                        .kind = ProxyRowKind::text,
                        .label = label,
                        .value = value,
                        .hint = currentAppLocalizations().optional(),
                        .maxLength = maxLength};
}

// Shows a list by its size rather than its entries: none for an empty one, a count of 3 for three
// strings. The widget key carries no generation, since the row holds no typed text that would need
// renewing.
ProxyFormRow listRow(const CustomProxy &proxy, const QString &key, const QString &label, int maxLength)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const qsizetype count = proxy.stringsOf(key).size();
    return ProxyFormRow{.key = key,
                        .widgetKey = key,
                        .kind = ProxyRowKind::list,
                        .label = label,
                        .value = count == 0 ? texts.none() : texts.itemsCount(int(count)),
                        .maxLength = maxLength};
}

// Builds the row for a schema field, choosing its shape by the field's kind. Each case assigns a
// whole new row, so what applies to every kind is set after the switch.
ProxyFormRow fieldRow(const CustomProxy &proxy, ProxyField field, const CustomProxyFormState &state)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QString key = keyOf(field);
    const std::optional<QString> required = requiredHint(proxy, key);
    const QString label = proxyFieldLabel(field);
    ProxyFormRow row;
    switch (kind(field)) {
    case ProxyFieldKind::text:
    case ProxyFieldKind::number:
        row = textRow(key, label, fieldText(proxy, field), maxLength(field), state.formGeneration);
        row.digitsOnly = kind(field) == ProxyFieldKind::number;
        // The example formats of these fields win over the "required" hint, so a required one of
        // them still shows its example.
        if (field == ProxyField::up || field == ProxyField::down)
            row.hint = u"100 Mbps"_s;
        else if (field == ProxyField::ports)
            row.hint = u"443,8000-9000"_s;
        else if (required)
            row.hint = *required;
        break;
    case ProxyFieldKind::secret:
        row = textRow(key, label, fieldText(proxy, field), maxLength(field), state.formGeneration);
        row.kind = ProxyRowKind::secret;
        // Secrets are masked unless their key was revealed, so a key missing from the set keeps
        // the text hidden.
        row.masked = !state.revealedSecrets.contains(key);
        if (required)
            row.hint = *required;
        break;
    case ProxyFieldKind::toggle:
        row = ProxyFormRow{.key = key, .widgetKey = key, .kind = ProxyRowKind::toggle, .label = label};
        // Only a JSON true turns the switch on; a missing value or one of another type, such as
        // the string "true", reads as off. The type check must come first, as get<bool>() throws
        // on a non-boolean.
        row.on = proxy.valueOf(field).is_boolean() && proxy.valueOf(field).get<bool>();
        break;
    case ProxyFieldKind::choice: {
        const QString value = fieldText(proxy, field);
        row = ProxyFormRow{.key = key, .widgetKey = key, .kind = ProxyRowKind::picker, .label = label};
        // A picker shows its value and not a hint, so with nothing chosen the words "required" or
        // "optional" stand in the value itself.
        row.value = value.isEmpty() ? required.value_or(texts.optional()) : value;
        break;
    }
    case ProxyFieldKind::list:
        row = listRow(proxy, key, label, maxLength(field));
        break;
    }
    row.field = field;
    return row;
}

// Name, type, server and port come first, then the type's non-credential fields, and UDP last. The
// issues serve only to mark the name row.
QList<ProxyFormRow> basicRows(const CustomProxy &proxy, const CustomIssues &issues, const CustomProxyFormState &state)
{
    const AppLocalizations &texts = currentAppLocalizations();
    QList<ProxyFormRow> rows;
    ProxyFormRow name = textRow(u"name"_s, texts.name(), proxy.name(), kNameLength, state.formGeneration);
    name.hint = texts.name();
    name.policyName = true;
    name.invalid = std::any_of(issues.cbegin(), issues.cend(), isNameIssue);
    rows.append(name);
    rows.append(ProxyFormRow{
        .key = u"type"_s, .widgetKey = u"type"_s, .kind = ProxyRowKind::picker, .label = texts.proxyType(),
        .value = proxy.type()});
    // This type is described by the network section instead, so it gets no server or port row.
    if (proxy.type() != u"easytier") {
        ProxyFormRow server = textRow(u"server"_s, texts.server(), topText(proxy, u"server"_s), 512,
                                      state.formGeneration);
        server.hint = requiredHint(proxy, u"server"_s).value_or(texts.optional());
        rows.append(server);
        // Five characters are enough for the highest port, 65535.
        ProxyFormRow port = textRow(u"port"_s, texts.port(), topText(proxy, u"port"_s), 5, state.formGeneration);
        port.hint = requiredHint(proxy, u"port"_s).value_or(texts.optional());
        port.digitsOnly = true;
        rows.append(port);
    }
    // Credentials are skipped here because the authentication section lists them; the two loops
    // must use the same test, or a field would show twice or not at all.
    for (ProxyField field : CustomProxyExt::fields(proxy)) {
        if (!isCredential(field))
            rows.append(fieldRow(proxy, field, state));
    }
    const auto udp = proxy.definition.json().find("udp");
    rows.append(ProxyFormRow{.key = u"udp"_s,
                             .widgetKey = u"udp"_s,
                             .kind = ProxyRowKind::toggle,
                             .label = u"UDP"_s,
                             .on = udp != proxy.definition.json().end() && udp->is_boolean() && udp->get<bool>()});
    return rows;
}

// Rows exist for one type only. For the others the empty list makes the caller drop the whole
// section.
QList<ProxyFormRow> networkRows(const CustomProxy &proxy, const CustomProxyFormState &state)
{
    if (proxy.type() != u"easytier")
        return {};
    const AppLocalizations &texts = currentAppLocalizations();
    const int generation = state.formGeneration;
    ProxyFormRow name = textRow(u"network-name"_s, texts.networkName(), topText(proxy, u"network-name"_s), 64,
                                generation);
    name.hint = texts.networkName();
    ProxyFormRow secret = textRow(u"network-secret"_s, texts.networkSecret(), topText(proxy, u"network-secret"_s),
                                  512, generation);
    secret.kind = ProxyRowKind::secret;
    secret.masked = !state.revealedSecrets.contains(secret.key);
    ProxyFormRow ipv4 = textRow(u"ipv4"_s, texts.virtualIpv4(), topText(proxy, u"ipv4"_s), 64, generation);
    ipv4.hint = u"DHCP"_s;
    return {name,
            secret,
            listRow(proxy, u"peers"_s, texts.peers(), 2048),
            ipv4,
            textRow(u"hostname"_s, texts.hostname(), topText(proxy, u"hostname"_s), 512, generation),
            listRow(proxy, u"exit-nodes"_s, texts.exitNodes(), 64)};
}

} // namespace

// Sections are appended in display order, and empty ones are removed only at the end, so each
// builder may simply return no rows.
EditCustomProxyContent customProxyFormContent(const CustomProxy &proxy, const CustomIssues &issues,
                                              const CustomProxyFormState &state)
{
    const AppLocalizations &texts = currentAppLocalizations();
    EditCustomProxyContent out{.title = state.isNew ? texts.addCustomProxy() : texts.editProxy(),
                               .issues = issues,
                               .deletable = !state.isNew};
    out.sections.append({.id = ProxyFormSectionId::basicInfo, .title = texts.basicInfo(), .rows = basicRows(proxy, issues, state)});
    out.sections.append({.id = ProxyFormSectionId::network, .title = texts.network(), .rows = networkRows(proxy, state)});
    ProxyFormSection authentication{.id = ProxyFormSectionId::authentication, .title = texts.authentication()};
    for (ProxyField field : CustomProxyExt::fields(proxy)) {
        if (isCredential(field))
            authentication.rows.append(fieldRow(proxy, field, state));
    }
    out.sections.append(authentication);
    ProxyFormSection options{.id = ProxyFormSectionId::options, .title = texts.options()};
    QList<ProxyField> hidden;
    for (ProxyField field : CustomProxyExt::options(proxy)) {
        // An option is either shown as a removable row or collected as hidden, never both, so the
        // sheet can't offer one that is already open.
        if (!state.options.shown.contains(field)) {
            hidden.append(field);
            continue;
        }
        ProxyFormRow row = fieldRow(proxy, field, state);
        row.removable = true;
        options.rows.append(row);
    }
    out.sections.append(options);
    out.hidden = addSettingSections(hidden);
    out.sections.removeIf([](const ProxyFormSection &section) { return section.rows.isEmpty(); });
    return out;
}

// Watches all three cells, so a change in any of them makes the reader run again. The group names
// and the stored list fall back to empty until they have a value.
CustomProxyFormSource customProxyFormSource(cells::Ref &ref)
{
    return CustomProxyFormSource{.proxy = ref.watch(customProxyProvider),
                                 .groupNames = ref.watch(customGroupNamesProvider).valueOr({}),
                                 .proxies = ref.watch(customProxiesProvider).valueOr({})};
}

// Filters the issues for the form's state first, so the banner and the name row's mark agree on
// what is visible.
EditCustomProxyContent customProxyFormContent(const CustomProxyFormSource &source, const CustomProxyFormState &state)
{
    return customProxyFormContent(
        source.proxy, visibleProxyIssues(source.proxy, source.groupNames, source.proxies, state), state);
}

EditCustomProxyContent editCustomProxyContent(cells::Ref &ref, const CustomProxyFormState &state)
{
    return customProxyFormContent(customProxyFormSource(ref), state);
}

QString editedProxyType(cells::Ref &ref)
{
    return ref.watch(customProxyProvider).type();
}

// Empty text becomes no value, so a picker marks no entry instead of looking for an empty one.
std::optional<QString> editedChoice(cells::Ref &ref, ProxyField field)
{
    const QString value = fieldText(ref.watch(customProxyProvider), field);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

QList<QString> editedChoices(cells::Ref &ref, ProxyField field)
{
    return CustomProxyExt::choicesOf(ref.watch(customProxyProvider), field);
}

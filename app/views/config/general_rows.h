#pragma once

// The rows of the general page, each over one value (handed in with
// `setContent`) and reporting what the user chose; a row is built again
// only when its own value changes. The page places them in their sections
// and turns their intents into actions.
//
// Beside the switches: User-Agent and On demand open their pages through
// the route table; Port asks the page for its dialog; the secret, the
// account and the password are text rows (the secret and the password
// masked); Test URL has a reset to the default; Hosts opens the map editor;
// Log level offers the five levels.

#include "app/views/config/general_content.h"
#include "app/widgets/core_options/config_item.h"

#include <QPointer>

#include <any>
#include <functional>
#include <map>
#include <optional>

class QWidget;

// The User-Agent row: the global user agent or "Default"; it opens the
// user agents page and writes nothing itself.
class UaItem final : public ConfigItem<std::optional<QString>>
{
public:
    explicit UaItem(QWidget *parent = nullptr);

protected:
    [[nodiscard]] ListItem *buildItem(const AppLocalizations &texts) override;
};

// The Port row: the mixed port; a tap asks for the port dialog.
class PortItem final : public ConfigItem<qint64>
{
public:
    PortItem(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    [[nodiscard]] ListItem *buildItem(const AppLocalizations &texts) override;

private:
    std::function<void()> _onTap;
};

// The Test URL row: a URL of http, https or ftp with a host, at most 2048
// characters; the dialog's Reset answers the default URL.
class TestUrlItem final : public ConfigItem<QString>
{
public:
    explicit TestUrlItem(std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);

    // The dialog's check of `text`; none when valid.
    [[nodiscard]] static std::optional<QString> validate(const QString &text, const AppLocalizations &texts);
    // What the row does with the dialog's answer (none: dismissed).
    void apply(const std::optional<QString> &entered);

protected:
    [[nodiscard]] ListItem *buildItem(const AppLocalizations &texts) override;
};

// The Hosts row: "None" or the number of entries; the map editor's result
// is handed on when it differs.
class HostsItem final : public ConfigItem<OrderedMap<QString, QString>>
{
public:
    explicit HostsItem(std::function<void(const OrderedMap<QString, QString> &)> onChanged, QWidget *parent = nullptr);

    // What the row does with the editor's result.
    void apply(const std::any &result);

protected:
    [[nodiscard]] ListItem *buildItem(const AppLocalizations &texts) override;
};

struct GeneralRowIntents
{
    std::function<void(GeneralRowId row, bool on)> toggled;
    // The secret, the account and the password, normalised and changed.
    std::function<void(GeneralRowId row, const QString &text)> entered;
    std::function<void(const QString &url)> testUrlChanged;
    std::function<void(const OrderedMap<QString, QString> &hosts)> hostsChanged;
    std::function<void(LogLevel level)> logLevelChosen;
    std::function<void()> portRequested;
};

// Every row of the page, made once; the rows are owned by `owner` until
// placed in a section.
class GeneralRows final
{
public:
    GeneralRows(GeneralRowIntents intents, QWidget *owner);

    [[nodiscard]] QWidget *row(GeneralRowId id) const;
    // Hands each row its value.
    void setContent(const GeneralContent &content);

    // The normal forms of the text rows' entries: trimmed; the account
    // without any ":" (the credential's separator), then trimmed.
    [[nodiscard]] static QString trimmed(const QString &text);
    [[nodiscard]] static QString accountText(const QString &text);

private:
    void addToggle(GeneralRowId id);
    void addText(GeneralRowId id, ConfigTextOptions options);

    GeneralRowIntents _intents;
    QPointer<QWidget> _owner;
    std::map<GeneralRowId, QWidget *> _rows;
    std::map<GeneralRowId, ConfigToggleItem *> _toggles;
    std::map<GeneralRowId, ConfigTextItem *> _texts;
    UaItem *_userAgent = nullptr;
    PortItem *_port = nullptr;
    TestUrlItem *_testUrl = nullptr;
    HostsItem *_hosts = nullptr;
    ConfigOptionsItem<LogLevel> *_logLevel = nullptr;
};

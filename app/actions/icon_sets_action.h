#pragma once

// Importing icon sets from a URL or from text, and downloading them again.
// Text that is no icon set raises a MessageException ("Not a valid icon
// set"); download failures are raised unchanged.

#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

#include <memory>

struct IconRecord;
struct IconSet;
struct ParsedIconSet;

class IconSetsAction
{
public:
    explicit IconSetsAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~IconSetsAction() = default;
    IconSetsAction(const IconSetsAction &) = delete;
    IconSetsAction &operator=(const IconSetsAction &) = delete;

    // A URL already stored refreshes that icon set (renamed when `name` is
    // not empty) instead of adding one.
    [[nodiscard]] virtual QCoro::Task<IconSet> importUrl(QString url, QString name);
    // A new icon set without URL from a file's text.
    [[nodiscard]] virtual IconSet importContent(const QString &fileName, const QString &text);
    // Downloads the icons again and stores them; a row deleted or given a
    // new URL meanwhile is answered as found and nothing is stored.
    [[nodiscard]] virtual QCoro::Task<IconSet> sync(IconSet iconSet);
    // Stores the set under `name` at once, without a download.
    virtual void rename(const IconSet &iconSet, const QString &name);
    virtual void remove(qint64 id);
    // The old index and the final index of the moved set.
    virtual void reorder(int from, int to);

    // The icons proxy groups used, most recently used first.
    [[nodiscard]] virtual QCoro::Task<QList<IconRecord>> iconRecords();
    // Forgets that the icon at `url` was used.
    [[nodiscard]] virtual QCoro::Task<> forgetIconRecord(QString url);

private:
    // The icons and name of icon-set text; a MessageException ("Not a valid
    // icon set") for text that is none.
    [[nodiscard]] static ParsedIconSet _parse(const QString &text);
    [[nodiscard]] static QCoro::Task<ParsedIconSet> _download(QString url);
    // The first candidate that is not blank, trimmed; "Icon sets" for none.
    [[nodiscard]] static QString _nameOf(const QStringList &candidates);
    [[nodiscard]] QCoro::Task<std::optional<IconSet>> _storedRow(qint64 id);

    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<IconSetsAction>> iconSetsActionProvider;

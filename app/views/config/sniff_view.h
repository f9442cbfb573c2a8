#pragma once

// The page of one sniffer protocol of a profile: its ports and whether it
// overrides the destination. Both rows write the entry through `withSniff`,
// so the other field and the rest of the section stay as they are.

#include "app/views/config/sniff_content.h"

#include "app/shell/screen.h"

template <class T>
class ConfigOptionsItem;
class ConfigListEditItem;

class SniffView : public Screen
{
public:
    SniffView(SnifferStore store, SnifferOverrideKey key, QWidget *parent = nullptr);

    [[nodiscard]] const SniffContent &content() const { return _content; }
    [[nodiscard]] ConfigListEditItem *portsRow() const { return _ports; }
    [[nodiscard]] ConfigOptionsItem<SniffDestination> *destinationRow() const { return _destination; }

    // The rows' writes. An empty port list is kept as an empty list: the
    // entry stays until its remove control takes it away.
    void setPorts(const QStringList &ports);
    void setDestination(SniffDestination destination);

private:
    void setContent(const SniffContent &content);
    void updateEntry(const std::function<SnifferConfig(const SnifferConfig &)> &change);

    SnifferStore _store;
    SnifferOverrideKey _key;
    SniffContent _content;
    ConfigListEditItem *_ports = nullptr;
    ConfigOptionsItem<SniffDestination> *_destination = nullptr;
};

#pragma once

// The pieces the service-status card, its sheet and the management page
// share: the service tile with its status dot, the status pill, the title
// line, the outbound-IP line, the node-address registration and the
// colours of a status tone.

#include "app/views/dashboard/service_status_content.h"

#include "platform/ui/look/look.h"
#include "platform/ui/look/text_style.h"
#include "platform/ui/controls/view.h"

#include <QImage>
#include <QPointer>

#include <optional>

class EmojiText;
class IpQualityText;
class SkeletonText;
class Tooltip;
class TooltipText;

[[nodiscard]] QColor statusToneColor(const ui::Look &look, StatusTone tone);
// `_statusOf` in colours.
[[nodiscard]] QColor _statusColor(const ui::Look &look, ServiceProbeStatus status);

// Registers one node name at a time with the outbound-IP cell: the new one
// before the old one goes; the last is released with the watch.
class NodeAddressWatch final
{
public:
    explicit NodeAddressWatch(cells::ProviderContainer &container);
    ~NodeAddressWatch();
    NodeAddressWatch(const NodeAddressWatch &) = delete;
    NodeAddressWatch &operator=(const NodeAddressWatch &) = delete;

    void _showNode(const std::optional<QString> &node);
    [[nodiscard]] const std::optional<QString> &shownNode() const { return _shownNode; }

private:
    cells::ProviderContainer &_container;
    std::optional<QString> _shownNode;
};

// The service's tile: a superellipse in the secondary container (muted when
// inactive) with the service's icon tinted on it, cut by a status dot when
// a ring colour is given. Painted into a cache that is made again only when
// its inputs change.
class ServiceBadge final : public ui::View
{
public:
    struct Content
    {
        ServiceTarget target = ServiceTarget::google;
        double size = 40;
        double radius = 12;
        std::optional<QColor> ring;
        bool active = true;

        friend bool operator==(const Content &, const Content &) = default;
    };

    explicit ServiceBadge(Content content, QWidget *parent = nullptr);

    void setContent(Content content);
    [[nodiscard]] const Content &content() const { return _content; }
    // How often the cache was painted.
    [[nodiscard]] int paints() const { return _paints; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Inputs
    {
        ServiceTarget target;
        QColor tile;
        QColor tint;
        double size, radius;
        std::optional<QColor> ring;
        double d, g;
        friend bool operator==(const Inputs &, const Inputs &) = default;
    };
    [[nodiscard]] Inputs inputs() const;

    Content _content;
    std::optional<Inputs> _painted;
    QImage _cache;
    int _paints = 0;
};

// The label on a pill of its colour at 14 %.
class StatusPill final : public ui::View
{
public:
    explicit StatusPill(ServiceStatusLabel status, QWidget *parent = nullptr);

    void setStatus(ServiceStatusLabel status);
    [[nodiscard]] const ServiceStatusLabel &status() const { return _status; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void lookChanged() override { updateGeometry(); }
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont font() const;

    ServiceStatusLabel _status;
};

// The service's name in the small title style and, 8 after it, a trailing
// piece at most 60 % of the width.
class ServiceTitle final : public ui::View
{
public:
    ServiceTitle(QString label, QWidget *trailing, QWidget *parent = nullptr);

    void setTrailing(QWidget *trailing);
    [[nodiscard]] QWidget *trailing() const { return _trailing; }
    [[nodiscard]] TooltipText *label() const { return _label; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    void layOut();

    TooltipText *_label;
    QPointer<QWidget> _trailing;
};

// The flag, then the address, a placeholder or the node name; an em dash
// when nothing is known. With an address the whole line opens its
// IP-quality sheet.
class OutboundIpLine final : public ui::View
{
public:
    OutboundIpLine(OutboundIpLineContent content, ui::TextStyle style, QWidget *parent = nullptr);

    void setContent(OutboundIpLineContent content);
    [[nodiscard]] const OutboundIpLineContent &content() const { return _content; }
    [[nodiscard]] IpQualityText *ipText() const { return _ip; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void rebuild();
    void layOut();
    // The flag, address, placeholder and text that are there, in order.
    [[nodiscard]] QList<QWidget *> pieces() const;

    OutboundIpLineContent _content;
    ui::TextStyle _style;
    EmojiText *_flag = nullptr;
    TooltipText *_flagText = nullptr;
    IpQualityText *_ip = nullptr;
    SkeletonText *_placeholder = nullptr;
    TooltipText *_text = nullptr;
    Tooltip *_tooltip;
};

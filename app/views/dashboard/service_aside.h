#pragma once

// The end of the service-status card: the current service's delay (its
// number in tabular figures) and the page dots under it, as wide as "0000 ms" or the dots, whichever is wider;
// a placeholder while the check runs.

#include "app/views/dashboard/service_status_content.h"

#include "platform/ui/controls/view.h"

class ServicePager;
class SkeletonText;

class ServiceAside final : public ui::View
{
public:
    ServiceAside(const ServicePager *pager, QWidget *parent = nullptr);
    ~ServiceAside() override;

    void setContent(ServiceAsideContent content, int count);
    [[nodiscard]] const ServiceAsideContent &content() const { return _content; }
    // The width reserved: "0000 ms" or the dots, whichever is wider.
    [[nodiscard]] double reservedWidth() const;
    [[nodiscard]] QList<PageDot> dots() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont numberFont() const;
    [[nodiscard]] QFont unitFont() const;

    const ServicePager *_pager;
    ServiceAsideContent _content;
    int _count = 0;
    SkeletonText *_placeholder;
};

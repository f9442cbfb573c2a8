#pragma once

// The More screen of the custom-profile editor: the dialer proxies, NTP,
// sniffer and TUN settings of one profile, each with its status, each row
// opening its screen (as the next page of a sheet inside one).
//
//   routes::customProfileMore(tile, profileId);

#include "app/shell/screen.h"
#include "app/views/profiles/custom/custom_profile_content.h"

class CommonScaffold;
class QVBoxLayout;
class ScrollView;

class MoreSectionsView : public Screen
{
public:
    explicit MoreSectionsView(qint64 profileId, QWidget *parent = nullptr);

    [[nodiscard]] qint64 profileId() const { return _profileId; }
    [[nodiscard]] const customprofile::MoreContent &content() const { return _content; }
    void setContent(const customprofile::MoreContent &content);
    // What a tap on the row does.
    void open(customprofile::MoreRow row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qint64 _profileId;
    customprofile::MoreContent _content;
    bool _built = false;
    CommonScaffold *_scaffold = nullptr;
    ScrollView *_body = nullptr;
    QVBoxLayout *_layout = nullptr;
};

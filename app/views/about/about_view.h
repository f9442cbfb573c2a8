#pragma once

// The about page: the application's icon, name, version and licence, its
// one-line description and the update check, then the product's links.
// Five quick taps on the icon turn developer mode on. The page's texts
// follow a language switch.

#include "app/views/about/about_content.h"

#include "app/shell/screen.h"

#include <QCoroTask>

#include <memory>

class AppIconTile;
class Button;
class CentredText;
class CommonScaffold;
class DeveloperModeDetector;
class ScrollView;
class ListItem;

namespace ui {
class VStack;
} // namespace ui

class AboutView : public Screen
{
    Q_OBJECT

public:
    explicit AboutView(QWidget *parent = nullptr);
    ~AboutView() override;

    [[nodiscard]] const AboutContent &content() const { return _content; }
    [[nodiscard]] AppIconTile *iconTile() const { return _icon; }
    [[nodiscard]] Button *checkButton() const { return _check; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    // The link rows shown now, in page order.
    [[nodiscard]] const QList<ListItem *> &linkRows() const { return _linkRows; }

private:
    void setContent(const AboutContent &content);
    void applyTexts();
    void rebuildLinks();
    void developerModeDetected();
    [[nodiscard]] ListItem *makeLinkRow(const AboutLinkContent &link);

    AboutContent _content;
    bool _built = false;
    std::unique_ptr<DeveloperModeDetector> _detector;
    CommonScaffold *_scaffold = nullptr;
    ScrollView *_body = nullptr;
    AppIconTile *_icon = nullptr;
    CentredText *_version = nullptr;
    CentredText *_desc = nullptr;
    Button *_check = nullptr;
    // Holds the "More" section, made again when the links change.
    ui::VStack *_links = nullptr;
    QList<ListItem *> _linkRows;
};

#pragma once

// The small application shown instead of the real one when start-up fails:
// the error and its stack trace, "Copy" of both, "Clear data" (after a
// confirmation) and "Exit". It depends on nothing start-up was to prepare —
// no settings, no state container, no database — so it carries its own
// look (seed 0xFFD8C0C3, light or dark as the system is), its own
// confirmation layer and its own notices.

#include "app/shell/init_error_content.h"

#include "platform/ui/controls/view.h"

#include <QCoroTask>

#include <functional>

class InitErrorScreen;
class QScrollArea;

struct InitErrorParams
{
    QString error;
    QString stack;
    // Clears the application's data; raises when that failed.
    std::function<QCoro::Task<>()> onClearData;
    // Ends the application.
    std::function<QCoro::Task<>()> onExit;
    // Puts a text on the clipboard.
    std::function<void(const QString &text)> copyText;
};

class InitErrorApp final : public ui::View
{
public:
    static constexpr colour::Argb kSeed = 0xFFD8C0C3;

    explicit InitErrorApp(InitErrorParams params, colour::Brightness brightness = colour::Brightness::light,
                          QWidget *parent = nullptr);

    // Follows the system's light or dark mode: animated, the colours move
    // linearly over 200 ms.
    void setBrightness(colour::Brightness brightness, ui::Anim anim = ui::Anim::animated);
    [[nodiscard]] colour::Brightness brightness() const { return _brightness; }

    [[nodiscard]] InitErrorScreen *screen() const { return _screen; }

    // The look of a brightness, as the error application shows it.
    [[nodiscard]] static ui::ThemeContext themeOf(colour::Brightness brightness);

private:
    void applyTheme(const ui::ThemeContext &theme);

    colour::Brightness _brightness;
    ui::LookScope *_lookScope;
    InitErrorScreen *_screen;
    ui::AnimationController *_themeMotion = nullptr;
    ui::ThemeContext _themeFrom;
    ui::ThemeContext _themeTo;
};

class InitErrorScreen final : public ui::View
{
public:
    InitErrorScreen(InitErrorParams params, QWidget *parent);
    ~InitErrorScreen() override;

    [[nodiscard]] const InitErrorContent &content() const { return _content; }
    // The notice on screen, empty when none.
    [[nodiscard]] QString notice() const;
    [[nodiscard]] bool isConfirming() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    class Body;
    class ActionBar;
    class ConfirmLayer;
    class NoticeBar;

    void setBusy(bool busy);
    void clearData();
    void copyDetails();
    void exit();
    [[nodiscard]] QCoro::Task<> clearAndExit();
    void showNotice(const QString &text);

    InitErrorParams _params;
    InitErrorContent _content;
    QScrollArea *_scroll = nullptr;
    Body *_body = nullptr;
    ActionBar *_actions = nullptr;
    ConfirmLayer *_confirm = nullptr;
    NoticeBar *_notice = nullptr;
};

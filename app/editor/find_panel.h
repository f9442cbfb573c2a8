#pragma once

// The find-and-replace bar at the top of the code view. It keeps no state
// of its own: it shows the find controller's query, options, matches and
// replace mode, and sends every action back to it.
//
// One row on wide layouts (find field, counter, buttons), the find field on
// a row of its own on the narrow layout, and the replace row below while
// replacing in an editable view: `height()` is 52 per row plus 8, and the
// panel leaves `topInset` (what the app bar covers) above that.
//
//   auto *panel = new FindPanel(controller, view);
//   panel->setOptions({.readOnly = false, .isMobile = narrow, .topInset = ui::appBarInset(view)});

#include "platform/ui/controls/view.h"

#include <QPointer>

class Button;
class CommonMinIconButtonTheme;
class EditorFindController;
class QLineEdit;

namespace findpanel {
class Field;
}

struct FindPanelOptions
{
    bool readOnly = false;
    bool isMobile = false;
    double topInset = 0;
    friend bool operator==(const FindPanelOptions &, const FindPanelOptions &) = default;
};

class FindPanel final : public ui::View
{
public:
    static constexpr int kRowHeight = 40;
    static constexpr int kRowGap = 12;
    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingTop = 12;
    static constexpr int kMarginBottom = 8;
    static constexpr int kInputMaxWidth = 360;

    FindPanel(EditorFindController *controller, FindPanelOptions options, QWidget *parent = nullptr);
    ~FindPanel() override;

    void setOptions(const FindPanelOptions &options);
    [[nodiscard]] const FindPanelOptions &options() const { return _options; }

    // Replace mode is on and the view is editable.
    [[nodiscard]] bool showsReplace() const;
    [[nodiscard]] int rows() const;
    // 52 × rows + 8.
    [[nodiscard]] int panelHeight() const;
    // The height plus the top inset.
    [[nodiscard]] int preferredHeight() const;

    // "3/12", or "None" without matches.
    [[nodiscard]] QString counterText() const;

    [[nodiscard]] QLineEdit *findField() const;
    [[nodiscard]] QLineEdit *replaceField() const;
    [[nodiscard]] Button *previousButton() const { return _previous; }
    [[nodiscard]] Button *nextButton() const { return _next; }
    [[nodiscard]] Button *replaceModeButton() const { return _replaceMode; }
    [[nodiscard]] Button *closeButton() const { return _close; }
    [[nodiscard]] Button *caseButton() const { return _case; }
    [[nodiscard]] Button *regexButton() const { return _regex; }
    [[nodiscard]] Button *replaceButton() const { return _replace; }
    [[nodiscard]] Button *replaceAllButton() const { return _replaceAll; }

    // Puts the focus in the find field with its text selected.
    void focusFind();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void lookChanged() override;

private:
    void refresh();
    void place();
    [[nodiscard]] QRect counterRect() const;

    QPointer<EditorFindController> _controller;
    FindPanelOptions _options;
    CommonMinIconButtonTheme *_theme = nullptr;
    QWidget *_content = nullptr;
    findpanel::Field *_find = nullptr;
    findpanel::Field *_replaceInput = nullptr;
    Button *_case = nullptr;
    Button *_regex = nullptr;
    Button *_previous = nullptr;
    Button *_next = nullptr;
    Button *_replaceMode = nullptr;
    Button *_close = nullptr;
    QWidget *_closeBox = nullptr;
    Button *_replace = nullptr;
    Button *_replaceAll = nullptr;
    QRect _counter;
};

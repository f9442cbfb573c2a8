#pragma once

// The font family page: Default and the installed families, each row drawn
// in its own family. The families are read once, after the page has
// arrived; until then the page shows the fonts empty state.

#include "app/shell/screen.h"
#include "app/views/font_family/font_family_content.h"

#include <QStringList>

class NullStatus;
class QStackedLayout;

class FontFamilyView : public Screen
{
public:
    using Sheet = form::SelectionSheet<FontChoice>;

    explicit FontFamilyView(QWidget *parent = nullptr);

    // None until the families are read.
    [[nodiscard]] Sheet *sheet() const { return _sheet; }
    [[nodiscard]] QWidget *loadingView() const { return _loading; }

protected:
    // The families are read once, from the first showing on.
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    void showFamilies(const QStringList &families);

    QStackedLayout *_stack = nullptr;
    QWidget *_loading = nullptr;
    Sheet *_sheet = nullptr;
    bool _loadStarted = false;
};
